#pragma once

#include "io/VectorPage.h"
#include "regions/PaintByNumber.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dravolin {

struct BatchOptions {
    std::optional<int64_t> sensitivity;
    bool writeBmp = false;
    bool writeProject = false;
    bool writePng = false;
    bool writeSvg = false;        // outlines, DIR/NAME.svg
    bool writePdf = false;        // outlines, DIR/NAME.pdf
    bool writeSvgStrokes = false; // single strokes, DIR/NAME-strokes.svg
    bool writePdfStrokes = false; // single strokes, DIR/NAME-strokes.pdf
    bool writeSvgRegions = false; // the regions filled and their borders, DIR/NAME-regions.svg
    bool writePdfRegions = false; // the same, DIR/NAME-regions.pdf
    bool writePaintByNumber = false; // DIR/NAME-pbn.pdf, DIR/NAME-pbn.svg and DIR/NAME-colours.png
    int32_t colours = 16;            // the paint-by-number palette's size, by k-means
    std::string paletteFile;         // or the user's own paints (a GIMP palette)
    std::vector<Paint> palette;      // read from it by LoadPalette
    double lineWeightMm = 0;      // vector lines thickened to this on the page (0: as traced)
    int32_t smallestPiece = 0; // Remove Specks below this size (0: off)
    int32_t regionCount = 0;   // simplified regions: this many (0: not asked)
    int32_t smallestRegionHundredthsMm2 = 0; // simplified regions: none smaller on the page
    std::optional<Paper> paper; // the page of every page-based output (none: the locale's)
    std::string outputDir = ".";
    bool overwrite = false;
    int jobs = 1;
    std::vector<std::string> images;
    bool showHelp = false;
    bool showVersion = false;
};

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program's name. Without --bmp or --dvl the OutLine bitmap is
// written; --jobs defaults to defaultJobs. Throws UsageError for anything it cannot take.
BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments, int defaultJobs);

// Reads --palette's file into the options' palette; throws UsageError naming the file (and the
// line) when it cannot be read or is not a palette.
void LoadPalette(BatchOptions& options);

extern const char* const kBatchUsage;

} // namespace dravolin
