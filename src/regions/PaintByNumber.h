#pragma once

#include "segment/RichPixel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravolin {

class ThreadPool;

// A paint: its name and colour (sRGB). Its number on a sheet is its place in the palette, from 1.
struct Paint {
    std::string name;
    std::array<uint8_t, 3> rgb{};

    friend bool operator==(const Paint&, const Paint&) = default;
};

// A GIMP palette file (.gpl): "GIMP Palette" first, then optional "Name:" and "Columns:" lines,
// comments (#) and blank lines, and one paint a line: red, green and blue (0 to 255) and a name.
// Gives the paints in the file's order, or `error` naming the line that is not one.
struct PaletteReading {
    std::vector<Paint> paints;
    std::string error; // empty when read
};
PaletteReading ParseGimpPalette(std::string_view text);

// A palette file read by its name's bytes and parsed: `read` false when it could not be read
// (errno says why), else its text and what ParseGimpPalette makes of it.
struct PaletteFile {
    bool read = false;
    std::string text;
    PaletteReading palette;
};
PaletteFile ReadPaletteFile(const std::string& path);

// A region's number: where it goes, the centre of the largest circle inside the region, and how
// large that circle is (pixel coordinates, y downwards).
struct NumberPlace {
    double x = 0, y = 0;
    double radius = 0; // pixels
};

// A paint-by-number sheet: its regions are labels by pixel (0 … regions − 1); each has a paint
// and a place for its number; `share` is each paint's part of the picture (0 to 1).
struct PaintByNumber {
    std::vector<Paint> palette;
    std::vector<int32_t> paintOf; // by region: an index into the palette
    std::vector<NumberPlace> places;
    std::vector<double> share;
};

// How a sheet is made: `colours` paints by k-means (2 to 64), unless a palette is given; numbers
// at least `smallestNumberMm` high with `clearanceMm` around them on a page of `mmPerPixel`.
struct PaintByNumberOptions {
    int32_t colours = 16;
    std::vector<Paint> palette; // the user's own paints, or empty
    double mmPerPixel = 0.1;
    double smallestNumberMm = 2;
    double clearanceMm = 0.5;
};

// The paints by k-means in CIELAB over the regions' mean colours, each weighted by its area:
// deterministic (the first centre the heaviest region, each next one the region farthest from
// the centres so far, weighted), then rounds of Lloyd's until nothing moves, each centre moved
// towards the median of its colours rather than their mean (k-medians: the eye reads colour
// differences, not their squares). Lightest first, named "Colour N".
std::vector<Paint> KMeansPalette(std::span<const RichPixel> pixels, std::span<const int32_t> labels, int32_t regions,
                                 int32_t colours, ThreadPool* pool = nullptr);

// Turns the regions (`labels`, 0 … regions − 1, by pixel; the colours are the records') into a
// sheet: each region splits where its pixels (their colours blurred over a quarter of a
// millimetre on the page) are nearest to different paints, a band of each paint, as a painter
// would paint a gradient (without a palette of the user's, the paints are chosen by
// KMeansPalette, then again over the bands the first choice cuts the regions into: the bands
// need colours the regions' means average away); a part too small to hold a number joins its
// cheapest neighbour (Ward's cost: the least colour error). Then each region takes the paint
// nearest its mean colour; neighbours with the same paint merge; a region whose number would be
// smaller than the smallest size joins its cheapest neighbour, until every number fits. Paints
// chosen by k-means are numbered so that those whose regions narrow enough for one digit but not
// two cover the most pixels come first, and once the regions are merged each paint moves to the
// median of the pixels it paints (each region then takes its nearest paint again, and the
// numbers are fitted again). The labels become the sheet's regions, numbered by their first
// pixel. With a pool, the passes over the pixels run in parts; the sheet is the same for any
// number of threads.
PaintByNumber MakePaintByNumber(std::span<const RichPixel> pixels, std::span<int32_t> labels, int32_t width,
                                int32_t height, int32_t regions, const PaintByNumberOptions& options,
                                ThreadPool* pool = nullptr);

// The records' groups (rows of `width`) as `labels` (by pixel) numbered 0, 1, 2 … by their first
// pixel, whatever numbers they had (a project's stored groups may be any); gives the count. In
// strips on the pool where the groups are numbers below the pixels' count.
int32_t CompactGroups(std::span<const RichPixel> pixels, int32_t width, std::vector<int32_t>& labels,
                      ThreadPool* pool = nullptr);

// The height of a number of `digits` digits that fits a circle of `radiusMm` with `clearanceMm`
// to spare all round (digits about 0.6 of the height wide, 0.72 of it tall).
double NumberHeightMm(double radiusMm, int digits, double clearanceMm);

} // namespace dravolin
