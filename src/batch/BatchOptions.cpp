/*
 * Turns the batch program's argument strings into a BatchOptions, throwing UsageError at the first
 * one it cannot take. ParseBatchOptions walks the list once, and the small parsers above it check
 * a single value each and leave no partial result behind. Choices that depend on the whole line,
 * such as the default output, wait until the walk is over, so the order of options does not matter
 * to them. The palette file is only named during parsing; LoadPalette opens it as a separate step
 * and must run before anything uses the paints.
 */
#include "batch/BatchOptions.h"

#include "document/Document.h"
#include "io/FileNames.h"
#include "io/OutLineExport.h"
#include "regions/RegionSimplification.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace dravolin {

// The ranges and defaults quoted here are plain text, not built from the checks in the parser, so
// a changed limit has to be changed in both places.
const char* const kBatchUsage =
    "Usage: dravolin-batch [--sensitivity N] [--bmp] [--dvl] [--png] [--specks N]\n"
    "                      [--regions N] [--min-region MM2] [--paper a4|letter|a3]\n"
    "                      [--svg] [--pdf] [--svg-strokes] [--pdf-strokes]\n"
    "                      [--svg-regions] [--pdf-regions] [--line-weight MM]\n"
    "                      [--pbn] [--colors K] [--palette FILE.gpl]\n"
    "                      [--output-dir DIR] [--overwrite] [--jobs N] IMAGE...\n"
    "Turns colour images (JPEG, Windows bitmap, PNG, TIFF, WebP, GIF or PNM) into Dravolin!\n"
    "OutLines, as opening each image in Dravolin! does.\n"
    "\n"
    "  --sensitivity N   AutoOutLine sensitivity, 1 to 100 (default 50; other values are clamped)\n"
    "  --bmp             write the OutLine as DIR/NAME.bmp (the default)\n"
    "  --dvl             write the Dravolin! project as DIR/NAME.dvl\n"
    "  --png             write the OutLine as a 1-bit DIR/NAME.png\n"
    "  --specks N        remove line pieces smaller than N pixels (default 0: none)\n"
    "  --regions N       simplify the regions to N a person can colour (2 to 100000)\n"
    "  --min-region MM2  simplify the regions: none smaller than MM2 square millimetres on the page\n"
    "  --paper P         the page: a4, letter or a3 (default: the locale's A4 or Letter)\n"
    "  --svg, --pdf      write the OutLine's shapes as filled outlines, DIR/NAME.svg or .pdf\n"
    "  --svg-strokes, --pdf-strokes\n"
    "                    write each line once as a stroke, DIR/NAME-strokes.svg or .pdf\n"
    "  --svg-regions, --pdf-regions\n"
    "                    write the regions, each filled with its colour, and the borders\n"
    "                    between them drawn once, DIR/NAME-regions.svg or .pdf\n"
    "  --pbn             write a paint-by-number sheet: DIR/NAME-pbn.pdf (the sheet, then the\n"
    "                    legend and the solution), DIR/NAME-pbn.svg (sheet and legend) and\n"
    "                    DIR/NAME-colours.png (the solution); regions as --regions and\n"
    "                    --min-region say, else as many as the sensitivity asks for\n"
    "  --colors K        the sheet's paints, 2 to 64, chosen from the picture (default 16)\n"
    "  --palette FILE    the sheet's paints from a GIMP palette file (.gpl) instead\n"
    "  --line-weight MM  draw vector lines at least MM thick on the page, 0.25 to 2\n"
    "                    (default 0: as traced); pages are the locale's A4 or Letter\n"
    "  --output-dir DIR  where to write (default: the current directory)\n"
    "  --overwrite       replace existing output files (default: such an image fails)\n"
    "  --jobs N          images processed at once (default: the number of cores)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 when every image succeeded, 1 when any failed, 2 on a usage error.\n";

namespace {

// Accepts only text that is a number from its first character to its last: "12px" stops early at
// "p" and is refused, and so are "+5", " 5" and a value too large for 64 bits. Negative numbers
// pass, so a caller with a lower limit has to check it.
int64_t ParseInteger(const std::string& option, const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        throw UsageError(option + " needs a whole number, not \"" + text + "\"");
    }
    return value;
}

// Zero is let through beside the allowed range because it means that lines stay as traced.
double ParseLineWeight(const std::string& text) {
    double millimetres = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, millimetres);
    // from_chars also reads "nan" and "inf". A NaN compares false with both limits, so without the
    // isfinite test it would pass as a valid weight.
    if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(millimetres) ||
        (millimetres != 0 && (millimetres < kThinnestLineMm || millimetres > kThickestLineMm))) {
        throw UsageError("--line-weight needs 0 or millimetres from 0.25 to 2, not \"" + text + "\"");
    }
    return millimetres;
}

// A page by name, with a printer's usual 10 mm margins.
Paper PaperNamed(const std::string& name) {
    // Names match exactly, in lower case: "A4" is a usage error.
    if (name == "a4") {
        return {210, 297, 10, 10, 10, 10};
    }
    if (name == "letter") {
        return {215.9, 279.4, 10, 10, 10, 10};
    }
    if (name == "a3") {
        return {297, 420, 10, 10, 10, 10};
    }
    throw UsageError("--paper needs a4, letter or a3, not \"" + name + "\"");
}

// An area in square millimetres, as hundredths: 0.01 to 10000.
int32_t ParseArea(const std::string& text) {
    double mm2 = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, mm2);
    // Written as a negated "inside the range" so that a NaN, for which both comparisons are false,
    // is refused too.
    if (text.empty() || error != std::errc{} || stop != end || !(mm2 >= 0.01 && mm2 <= 10000)) {
        throw UsageError("--min-region needs square millimetres from 0.01 to 10000, not \"" + text + "\"");
    }
    // Rounded, not cut off: 0.29 * 100 is slightly under 29 in binary and would otherwise become
    // 28. The range above keeps the result between 1 and 1000000, so it fits and can never be 0,
    // which stands for "not asked".
    return static_cast<int32_t>(std::lround(mm2 * 100));
}

// The output an option turns on, or null when it is not an output switch.
bool BatchOptions::*OutputSwitch(const std::string& argument) {
    // Each switch is paired with the field it sets, so the parser needs no branch for each output.
    // A new output also has to join the test in ParseBatchOptions that decides whether the default
    // bitmap is written.
    static constexpr std::pair<std::string_view, bool BatchOptions::*> kSwitches[] = {
        {"--bmp", &BatchOptions::writeBmp},         {"--dvl", &BatchOptions::writeProject},
        {"--png", &BatchOptions::writePng},         {"--svg", &BatchOptions::writeSvg},
        {"--pdf", &BatchOptions::writePdf},         {"--svg-strokes", &BatchOptions::writeSvgStrokes},
        {"--pdf-strokes", &BatchOptions::writePdfStrokes},
        {"--svg-regions", &BatchOptions::writeSvgRegions}, {"--pdf-regions", &BatchOptions::writePdfRegions},
        {"--pbn", &BatchOptions::writePaintByNumber},
    };
    for (const auto& [name, output] : kSwitches) {
        if (argument == name) {
            return output;
        }
    }
    return nullptr;
}

} // namespace

// Does nothing without --palette. A file that cannot be opened and one that is read but malformed
// are told apart, since the first is explained by errno and the second by the palette reader's own
// message.
void LoadPalette(BatchOptions& options) {
    if (options.paletteFile.empty()) {
        return;
    }
    PaletteFile file = ReadPaletteFile(options.paletteFile);
    if (!file.read) {
        throw UsageError("--palette: cannot read " + ReadableName(options.paletteFile) + ": " + std::strerror(errno));
    }
    if (!file.palette.error.empty()) {
        throw UsageError("--palette: " + ReadableName(options.paletteFile) + ": " + file.palette.error);
    }
    options.palette = std::move(file.palette.paints);
}

// A repeated option overwrites its earlier value, so "--jobs 2 --jobs 4" gives 4, while images add
// up in the order given.
BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments, int defaultJobs) {
    BatchOptions options;
    options.jobs = defaultJobs;
    bool onlyImages = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument whatever it looks like, so "--sensitivity -5" works and
        // "--output-dir --bmp" names a folder "--bmp". Moving i on keeps the loop from reading the
        // value again as an option; `argument` still refers to the option itself.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw UsageError(argument + " needs a value");
            }
            return arguments[++i];
        };
        if (onlyImages || argument.empty() || argument[0] != '-' || argument == "-") {
            options.images.push_back(argument);
        } else if (argument == "--") {
            // From here on even names that begin with a dash are images.
            onlyImages = true;
        } else if (argument == "--sensitivity") {
            // Kept as typed, without a range check, because out-of-range sensitivities are clamped
            // later instead of refused. Left unset when the option is absent, which ProcessImage
            // uses to skip the regrowth.
            options.sensitivity = ParseInteger(argument, value());
        } else if (bool BatchOptions::*output = OutputSwitch(argument)) {
            options.*output = true;
        } else if (argument == "--line-weight") {
            options.lineWeightMm = ParseLineWeight(value());
        } else if (argument == "--specks") {
            const int64_t pixels = ParseInteger(argument, value());
            // Checked while still 64 bits wide, so the narrowing below cannot change the number.
            if (pixels < 0 || pixels > 1000000) {
                throw UsageError("--specks needs a number from 0 to 1000000");
            }
            options.smallestPiece = static_cast<int32_t>(pixels);
        } else if (argument == "--regions") {
            const int64_t count = ParseInteger(argument, value());
            // Zero has to be refused here, since a regionCount of 0 means the option was not
            // given.
            if (count < 2 || count > 100000) {
                throw UsageError("--regions needs a number from 2 to 100000");
            }
            options.regionCount = static_cast<int32_t>(count);
        } else if (argument == "--min-region") {
            options.smallestRegionHundredthsMm2 = ParseArea(value());
        } else if (argument == "--colors") {
            const int64_t colours = ParseInteger(argument, value());
            if (colours < 2 || colours > 64) {
                throw UsageError("--colors needs a number from 2 to 64");
            }
            options.colours = static_cast<int32_t>(colours);
        } else if (argument == "--palette") {
            options.paletteFile = value();
        } else if (argument == "--paper") {
            options.paper = PaperNamed(value());
        } else if (argument == "--output-dir") {
            options.outputDir = value();
        } else if (argument == "--overwrite") {
            options.overwrite = true;
        } else if (argument == "--jobs") {
            const int64_t jobs = ParseInteger(argument, value());
            if (jobs < 1 || jobs > 256) {
                throw UsageError("--jobs needs a number from 1 to 256");
            }
            options.jobs = static_cast<int>(jobs);
        } else if (argument == "--help" || argument == "-h") {
            // Parsing goes on after this, so a bad option later in the line still throws.
            options.showHelp = true;
        } else if (argument == "--version") {
            options.showVersion = true;
        } else {
            // Values must be separate arguments: "--jobs=4" matches no branch and ends here.
            throw UsageError("unknown option " + argument);
        }
    }
    // The bitmap is the default only when no output was chosen: "--png" alone writes no .bmp.
    if (!options.writeBmp && !options.writeProject && !options.writePng && !options.writeSvg &&
        !options.writePdf && !options.writeSvgStrokes && !options.writePdfStrokes && !options.writeSvgRegions &&
        !options.writePdfRegions && !options.writePaintByNumber) {
        options.writeBmp = true;
    }
    // Either region option given by the user wins. With "--pbn" alone the count comes from
    // kOpenImageSensitivity; with "--sensitivity 500" it comes from 100. Clamping before the cast
    // matters, because a huge 64-bit value could otherwise wrap to a small one.
    if (options.writePaintByNumber && options.regionCount == 0 && options.smallestRegionHundredthsMm2 == 0) {
        // A sheet needs regions a person can paint: as many as the sensitivity asks for.
        options.regionCount = RegionCountForSensitivity(static_cast<int32_t>(std::clamp<int64_t>(
            options.sensitivity.value_or(kOpenImageSensitivity), 1, 100)));
    }
    // Help and version requests are complete without an image.
    if (options.images.empty() && !options.showHelp && !options.showVersion) {
        throw UsageError("no image given");
    }
    return options;
}

} // namespace dravolin
