/*
 * Builds paint-by-number sheets and writes them as one SVG or a PDF of two pages. MakePaintSheet
 * comes first; the writers then read a PaintByNumberPage, which refers to the sheet's data. A
 * region number indexes `places` and `paintOf`, and `paintOf` gives an index into the palette;
 * printed numbers are that index plus one. The SVG is laid out in picture pixels, the PDF in
 * points with y upwards. Borders, tracing and painted solution are made on first use and kept with
 * the sheet.
 */
#include "io/PaintByNumberWriter.h"

#include "io/PdfWriter.h"
#include "io/SvgWriter.h"
#include "io/VectorText.h"
#include "segment/OutLineRendering.h"
#include "segment/ThreadPool.h"
#include "trace/RegionTracing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dravolin {
namespace {

// A wide region could hold far larger digits; NumberSizeMm cuts them off here.
constexpr double kLargestNumberMm = 8;
constexpr double kBorderMm = 0.2;    // thin, grey: lines to paint over
constexpr double kLegendRowMm = 8;   // a row of the legend
// 72 points to an inch of 25.4 mm, about 2.83: a legend row of 8 mm is 22.68 points.
constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kSolutionDotsPerInch = 300;

// Works through the input once, so the "&" of an entity just added is not escaped again: "a<b"
// becomes "a&lt;b".
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// High four bits first, so 255, 128, 0 gives "#ff8000".
std::string Hex(const std::array<uint8_t, 3>& rgb) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "#";
    for (const uint8_t c : rgb) {
        text += kHex[c >> 4];
        text += kHex[c & 15];
    }
    return text;
}

// `share` is a fraction of 1, so 0.125 is shown as 12.5.
std::string Percent(double share) {
    std::string text;
    AppendNumber(text, 100 * share, 1);
    return text + " %";
}

// The paints the sheet uses, in palette order.
std::vector<std::size_t> UsedPaints(const PaintByNumber& sheet) {
    std::vector<std::size_t> used;
    for (std::size_t p = 0; p < sheet.palette.size(); ++p) {
        // Gives indices and not a closed-up list, so numbers keep their palette place: shares 0.5,
        // 0, 0.3 give 0 and 2, printed as 1 and 3. A paint with no share entry counts as unused.
        if (p < sheet.share.size() && sheet.share[p] > 0) {
            used.push_back(p);
        }
    }
    return used;
}

// Text a standard PDF font can show: parentheses and backslashes escaped, anything past ASCII
// as "?".
std::string PdfText(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Text at (x, y) in points, y upwards, `size` points high.
std::string PdfTextAt(double x, double y, double size, const std::string& text) {
    // The text matrix sets an absolute position: x is the left end and y the baseline. No colour
    // is set, so callers choose the fill first. /F1 is the name WritePdfPages gives the font.
    std::string ops = "BT /F1 ";
    AppendNumber(ops, size, 2);
    ops += " Tf 1 0 0 1 ";
    AppendNumber(ops, x, 2);
    ops += ' ';
    AppendNumber(ops, y, 2);
    return ops + " Tm (" + PdfText(text) + ") Tj ET\n";
}

// (x, y) is the lower-left corner. The fill colour stays in force afterwards, so text that follows
// needs its own.
std::string PdfRectangle(double x, double y, double width, double height, const std::array<uint8_t, 3>& rgb) {
    std::string ops;
    for (const uint8_t c : rgb) {
        AppendNumber(ops, c / 255.0, 4);
        ops += ' ';
    }
    ops += "rg 0 G 0.5 w ";
    for (const double v : {x, y, width, height}) {
        AppendNumber(ops, v, 2);
        ops += ' ';
    }
    return ops + "re B\n";
}

// Where a point of the picture (pixels, y down) lies on the PDF page (points, y up).
std::pair<double, double> OnPage(const PageFit& fit, double x, double y, int32_t pictureWidth) {
    const double mm = fit.mmPerPixel;
    // Turned, the picture's right edge becomes the top. With width 100, 0.5 mm a pixel and the
    // place at left 10, top 20, pixel corner (100, 0) lands at 10, 20 and corner (0, 0) at 10, 70.
    const double left = fit.turned ? fit.leftMm + y * mm : fit.leftMm + x * mm;
    const double top = fit.turned ? fit.topMm + (pictureWidth - x) * mm : fit.topMm + y * mm;
    return {left * kPointsPerMm, (fit.pageHeightMm - top) * kPointsPerMm};
}

// The solution at `dotsPerMm` on the page and at most its own size: each dot is the pixel at
// its centre, so the picture shows the paints alone.
PdfImage SolutionImage(const SolutionColours& solution, double mmPerPixel, double dotsPerMm) {
    const int64_t width = solution.Width(), height = solution.Height();
    const auto dots = [&](int64_t pixels) {
        // At least one dot, and no more than there are pixels: 3000 pixels of 0.04 mm at 11.81
        // dots per mm make 1417 dots. The picture must be at least one pixel each way, or the
        // clamp's bounds would cross.
        return std::clamp<int64_t>(std::llround(static_cast<double>(pixels) * mmPerPixel * dotsPerMm), 1, pixels);
    };
    PdfImage image{static_cast<int32_t>(dots(width)), static_cast<int32_t>(dots(height)), {}};
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    char* to = image.rgb.data();
    for (int64_t y = 0; y < image.height; ++y) {
        // The centre of dot row y, in whole numbers: 10 picture rows shown in 4 give rows 1, 3, 6
        // and 8. At equal sizes it gives y itself. The 64-bit operands keep the products from
        // overflowing.
        const auto row = static_cast<int32_t>((2 * y + 1) * height / (2 * image.height));
        for (int64_t x = 0; x < image.width; ++x, to += 3) {
            const auto& [red, green, blue] = solution.At(static_cast<int32_t>((2 * x + 1) * width / (2 * image.width)), row);
            to[0] = static_cast<char>(red), to[1] = static_cast<char>(green), to[2] = static_cast<char>(blue);
        }
    }
    return image;
}

// The operators that draw image /Im0 where `fit` places a picture of width × height pixels
// (turned, as the drawing turns, when `fit` says so).
std::string PdfPlacedImage(const PageFit& fit, int32_t width, int32_t height) {
    const double s = fit.mmPerPixel * kPointsPerMm;
    // Turned, the picture's first pixel goes to the lower-left corner of its place and the end of
    // its first row to the upper left, matching OnPage.
    const double left = fit.leftMm * kPointsPerMm, top = (fit.pageHeightMm - fit.topMm) * kPointsPerMm;
    // The image fills the unit square, its first row at the top: the matrix takes that square
    // to the picture's place on the page, y upwards.
    const std::array<double, 6> matrix =
        fit.turned ? std::array<double, 6>{0, width * s, -height * s, 0, left + height * s, top - width * s}
                   : std::array<double, 6>{width * s, 0, 0, height * s, left, top - height * s};
    // The q and Q around the image keep this matrix from applying to anything drawn later on the
    // page.
    std::string ops = "q ";
    for (const double v : matrix) {
        AppendNumber(ops, v, 3);
        ops += ' ';
    }
    return ops + "cm /Im0 Do Q\n";
}

// Page 1: the borders as the regions export draws them, thin, then the numbers upright.
std::string PdfSheetPage(const PaintByNumberPage& page, double clearanceMm) {
    const PageFit& fit = page.fit;
    std::string sheet = PdfDrawing(page.regions, fit, kBorderMm); // the borders alone: no fills were traced
    // PdfDrawing restores the graphics state at its end, so its placement matrix no longer
    // applies: the numbers are placed in page points, and their grey has to be set here.
    sheet += "0.2 g\n";
    for (std::size_t r = 0; r < page.sheet.places.size(); ++r) {
        const NumberPlace& place = page.sheet.places[r];
        const double size = NumberSizeMm(page.sheet, page.fit.mmPerPixel, r, clearanceMm) * kPointsPerMm;
        const std::string number = std::to_string(page.sheet.paintOf[r] + 1);
        // The place turns with the sheet but the text does not. A two-digit number of size 10
        // starts 5.56 points left of the place, with its baseline 3.6 points below it.
        const auto [x, y] = OnPage(fit, place.x, place.y, page.regions.width);
        // Helvetica's digits are 0.556 of the size wide and 0.72 of it tall.
        sheet += PdfTextAt(x - 0.278 * size * static_cast<double>(number.size()), y - 0.36 * size, size, number);
    }
    return sheet;
}

// Page 2: the legend down the left, and the solution in the lower half, small.
PdfPage PdfLegendPage(const PaintByNumberPage& page) {
    const PageFit& fit = page.fit;
    std::string legend;
    const double row = kLegendRowMm * kPointsPerMm;
    const double top = (fit.pageHeightMm - 15) * kPointsPerMm;
    legend += PdfTextAt(15 * kPointsPerMm, top, 14, "Paints");
    const std::vector<LegendRow> rows = LegendOf(page.sheet);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The bottom of the swatch, counted down from the heading: the first lies 1.5 rows, about
        // 34 points, below it.
        const double y = top - (static_cast<double>(i) + 1.5) * row;
        legend += PdfRectangle(15 * kPointsPerMm, y, 1.5 * row, 0.8 * row, rows[i].paint->rgb);
        // Back to black first, or the text would take the colour of the swatch just filled.
        legend += "0 g\n" + PdfTextAt(15 * kPointsPerMm + 2 * row, y + 0.25 * row, 0.45 * row,
                                      std::to_string(rows[i].number) + "   " + rows[i].paint->name + "   " +
                                          rows[i].share);
    }
    // A copy of the sheet's fit, so the small picture turns as the sheet does. The scale and both
    // sizes must shrink together, as the position below is worked out from the sizes.
    PageFit small = fit;
    const double shrink = 0.4;
    small.mmPerPixel *= shrink;
    small.widthMm *= shrink;
    small.heightMm *= shrink;
    // Centred across the page: a picture 190 mm wide shrinks to 76 mm and starts at 67 mm on a
    // page of 210 mm. Its lower edge stays 15 mm above the page's.
    small.leftMm = (fit.pageWidthMm - small.widthMm) / 2;
    small.topMm = fit.pageHeightMm - 15 - small.heightMm;
    PdfImage solution = SolutionImage(page.solution, small.mmPerPixel, kSolutionDotsPerInch / 25.4);
    // Takes the picture's size in pixels, not the resampled image's, because `small.mmPerPixel` is
    // a scale per picture pixel.
    legend += PdfPlacedImage(small, page.solution.Width(), page.solution.Height());
    // The drawing operators name /Im0, which WritePdfPages gives to the first image in a page's
    // list.
    return {std::move(legend), {std::move(solution)}};
}

} // namespace

double NumberSizeMm(const PaintByNumber& sheet, double mmPerPixel, std::size_t region, double clearanceMm) {
    // The digits are counted on the printed number: palette index 9 is printed as 10 and needs
    // room for two.
    const std::size_t number = static_cast<std::size_t>(sheet.paintOf[region]) + 1;
    const int digits = static_cast<int>(std::to_string(number).size());
    const double radiusMm = sheet.places[region].radius * mmPerPixel;
    return std::min(NumberHeightMm(radiusMm, digits, clearanceMm), kLargestNumberMm);
}

// The rows point into `sheet.palette`, so they are good only while the sheet lives and its palette
// stays unchanged.
std::vector<LegendRow> LegendOf(const PaintByNumber& sheet) {
    std::vector<LegendRow> rows;
    for (const std::size_t p : UsedPaints(sheet)) {
        rows.push_back({static_cast<int>(p) + 1, &sheet.palette[p], Percent(sheet.share[p])});
    }
    return rows;
}

// One viewBox unit is one picture pixel, and the width and height in millimetres give it its real
// size. Of the fit only the scale is used, so the drawing is neither turned nor given the paper's
// margins.
bool WritePaintByNumberSvg(std::FILE* file, const PaintByNumberPage& page, double clearanceMm) {
    const VectorDrawing& regions = page.regions;
    const double mm = page.fit.mmPerPixel;
    // At 0.2 mm a pixel a row is 40 units high. Lengths in millimetres are divided by `mm` in this
    // way throughout.
    const double row = kLegendRowMm / mm; // in pixels of the picture's grid
    const std::vector<LegendRow> legend = LegendOf(page.sheet);
    const double legendLeft = regions.width + row;
    const double legendWidth = 12 * row;
    const double width = legendLeft + legendWidth;
    // The extra row leaves room below the last swatch, which ends 0.3 of a row past the number of
    // rows.
    const double height = std::max<double>(regions.height, (static_cast<double>(legend.size()) + 1) * row);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    AppendNumber(text, width * mm, 3);
    text += "mm\" height=\"";
    AppendNumber(text, height * mm, 3);
    text += "mm\" viewBox=\"0 0 ";
    AppendNumber(text, width, 2);
    text += ' ';
    AppendNumber(text, height, 2);
    text += "\">\n<title>Dravolin! paint by number</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    text += "<g id=\"sheet\">\n<g id=\"borders\" fill=\"none\" stroke=\"#555\" stroke-linejoin=\"round\" stroke-width=\"";
    AppendNumber(text, kBorderMm / mm, 3);
    text += "\">\n";
    for (const PathGroup& group : regions.groups) {
        text += "<path d=\"";
        for (const VectorPath& path : group) {
            AppendPathData(text, path);
        }
        text += "\"/>\n";
    }
    text += "</g>\n<g id=\"numbers\" font-family=\"sans-serif\" text-anchor=\"middle\" fill=\"#333\">\n";
    for (std::size_t r = 0; r < page.sheet.places.size(); ++r) {
        const NumberPlace& place = page.sheet.places[r];
        const double size = NumberSizeMm(page.sheet, page.fit.mmPerPixel, r, clearanceMm) / mm;
        text += "<text x=\"";
        AppendNumber(text, place.x);
        text += "\" y=\"";
        AppendNumber(text, place.y + 0.36 * size); // the baseline: the digits centred on the place
        text += "\" font-size=\"";
        AppendNumber(text, size);
        text += "\">" + std::to_string(page.sheet.paintOf[r] + 1) + "</text>\n";
    }
    text += "</g>\n</g>\n<g id=\"legend\" font-family=\"sans-serif\" font-size=\"";
    AppendNumber(text, 0.45 * row);
    text += "\">\n";
    for (std::size_t i = 0; i < legend.size(); ++i) {
        const Paint& paint = *legend[i].paint;
        const double y = (static_cast<double>(i) + 0.5) * row;
        text += "<rect x=\"";
        AppendNumber(text, legendLeft);
        text += "\" y=\"";
        AppendNumber(text, y);
        text += "\" width=\"";
        AppendNumber(text, 1.5 * row);
        text += "\" height=\"";
        AppendNumber(text, 0.8 * row);
        text += "\" fill=\"" + Hex(paint.rgb) + "\" stroke=\"#000\"/>\n<text x=\"";
        AppendNumber(text, legendLeft + 2 * row);
        text += "\" y=\"";
        AppendNumber(text, y + 0.6 * row);
        // The paint's name is free text and is escaped; the number and the share are made here
        // from digits.
        text += "\">" + std::to_string(legend[i].number) + "  " + Escaped(paint.name) + "  " + legend[i].share +
                "</text>\n";
    }
    text += "</g>\n</svg>\n";
    // The whole text is built in memory and written in one call, so a single count tells whether
    // it all went out.
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

bool WritePaintByNumberPdf(std::FILE* file, const PaintByNumberPage& page, double clearanceMm) {
    // Drawn side by side, into place: each is a whole tracing's worth of text.
    std::vector<PdfPage> pages(2);
    // The vector has its full size beforehand and each task fills its own element, so no lock is
    // needed, and the sheet comes first whichever task ends first.
    RunTasks(&ThreadPool::Shared(), 2, [&](int task) {
        pages[static_cast<std::size_t>(task)] = task == 0 ? PdfPage{PdfSheetPage(page, clearanceMm)} : PdfLegendPage(page);
    });
    return WritePdfPages(file, pages, page.fit.pageWidthMm, page.fit.pageHeightMm, "Dravolin! paint by number");
}

PaintSheet MakePaintSheet(std::span<const RichPixel> pixels, int32_t width, int32_t height,
                          const PaintByNumberOptions& options) {
    PaintSheet made;
    // Must come first: it fills `made.regions` with the region of each pixel and gives their
    // count, both of which MakePaintByNumber takes.
    const int32_t regions = CompactGroups(pixels, width, made.regions, &ThreadPool::Shared());
    made.sheet = MakePaintByNumber(pixels, made.regions, width, height, regions, options, &ThreadPool::Shared());
    made.width = width, made.height = height;
    return made;
}

const Bitmap& SheetBorders(const PaintSheet& sheet, std::span<const RichPixel> pixels) {
    // If drawing throws, the flag stays unset and the next call tries again. Once it succeeds
    // `pixels` is no longer read, so later changes to the records do not show in this sheet's
    // borders.
    std::call_once(sheet.drawn->once, [&] {
        Bitmap borders(sheet.width, sheet.height);
        DrawOutLine(pixels, sheet.regions, borders, &ThreadPool::Shared());
        sheet.drawn->borders = std::move(borders);
    });
    return sheet.drawn->borders;
}

// The result lies behind a shared pointer, so it can be filled in through a const sheet and is
// shared by copies of that sheet. Changing the regions of a sheet or its copy after this leaves
// the old tracing in use.
const VectorDrawing& TracedRegions(const PaintSheet& sheet) {
    std::call_once(sheet.traced->once, [&] {
        sheet.traced->drawing = TraceRegionBorders(std::span<const int32_t>(sheet.regions), sheet.width, sheet.height);
    });
    return sheet.traced->drawing;
}

// The reference stays good while some copy of the sheet holds the shared result.
const Bitmap& SheetSolution(const PaintSheet& sheet) {
    std::call_once(sheet.painted->once, [&] {
        sheet.painted->solution = PaintedSolution(sheet.regions, sheet.width, sheet.height, sheet.sheet);
    });
    return sheet.painted->solution;
}

Bitmap PaintedSolution(std::span<const int32_t> regions, int32_t width, int32_t height, const PaintByNumber& sheet) {
    Bitmap painted = Bitmap::ToBeFilled(width, height);
    // The bytes of a row past its last pixel: a width of 5 uses 15 bytes, so a stride of 16 leaves
    // 1.
    const std::size_t padding = painted.Stride() - 3 * static_cast<std::size_t>(width);
    const RowStrips strips(0, height, &ThreadPool::Shared());
    // Strips cover separate rows, so the tasks write without locking.
    RunTasks(&ThreadPool::Shared(), strips.Count(), [&](int strip) {
        for (int32_t y = strips.First(strip); y < strips.End(strip); ++y) {
            uint8_t* row = painted.ScanLine(y);
            for (int32_t x = 0; x < width; ++x) {
                const auto region = static_cast<std::size_t>(regions[static_cast<std::size_t>(y) * width + x]);
                const Paint& paint = sheet.palette[static_cast<std::size_t>(sheet.paintOf[region])];
                // The palette holds red, green, blue; the bitmap's rows hold blue first.
                row[3 * x] = paint.rgb[2], row[3 * x + 1] = paint.rgb[1], row[3 * x + 2] = paint.rgb[0];
            }
            // The padding is cleared too, so each byte of the row is set here, whatever the new
            // bitmap held.
            std::fill_n(row + 3 * static_cast<std::size_t>(width), padding, uint8_t{0});
        }
    });
    return painted;
}

} // namespace dravolin
