#pragma once

#include "io/Bitmap.h"
#include "io/VectorPage.h"
#include "regions/PaintByNumber.h"
#include "trace/VectorDrawing.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace dravolin {

// The coloured solution read pixel by pixel from a sheet's regions and paints, without a
// picture of it painted whole.
struct SolutionColours {
    std::span<const int32_t> regions;
    int32_t width = 0, height = 0;
    const PaintByNumber* sheet = nullptr;

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    const std::array<uint8_t, 3>& At(int32_t x, int32_t y) const {
        const auto region = static_cast<std::size_t>(regions[static_cast<std::size_t>(y) * width + x]);
        return sheet->palette[static_cast<std::size_t>(sheet->paintOf[region])].rgb;
    }
};

// A paint-by-number sheet made from a picture's groups: the sheet's region of each pixel and
// the sheet, of a picture width × height.
struct PaintSheet {
    std::vector<int32_t> regions;
    PaintByNumber sheet;
    int32_t width = 0, height = 0;

    SolutionColours Solution() const { return {regions, width, height, &sheet}; }

    // The coloured solution painted (see SheetSolution), once, when first shown or printed: the
    // files read their colours from the regions.
    struct Painted {
        std::once_flag once;
        Bitmap solution;
    };
    std::shared_ptr<Painted> painted = std::make_shared<Painted>();

    // The borders drawn as an OutLine is (see SheetBorders), once, when first shown or printed.
    struct Drawn {
        std::once_flag once;
        Bitmap borders;
    };
    std::shared_ptr<Drawn> drawn = std::make_shared<Drawn>();
    // The regions traced (see TracedRegions), once for every file written of the sheet.
    struct Traced {
        std::once_flag once;
        VectorDrawing drawing;
    };
    std::shared_ptr<Traced> traced = std::make_shared<Traced>();
};

// The sheet of the records' groups (numbered any way a project stores them).
PaintSheet MakePaintSheet(std::span<const RichPixel> pixels, int32_t width, int32_t height,
                          const PaintByNumberOptions& options);

// The sheet's regions' borders drawn as an OutLine is (the records' drawn and erased pixels
// too, as they are then), the first time they are asked for (from any thread).
const Bitmap& SheetBorders(const PaintSheet& sheet, std::span<const RichPixel> pixels);

// The coloured solution at the picture's own size (PaintedSolution), painted the first time it
// is asked for (from any thread).
const Bitmap& SheetSolution(const PaintSheet& sheet);

// The borders of the sheet's regions (TraceRegionBorders), traced the first time they are asked
// for (from any thread).
const VectorDrawing& TracedRegions(const PaintSheet& sheet);

// A paint-by-number sheet ready to write: its regions' borders traced (TracedRegions), the
// sheet, the page it is fitted on, and its coloured solution.
struct PaintByNumberPage {
    const VectorDrawing& regions;
    const PaintByNumber& sheet;
    PageFit fit;
    SolutionColours solution;
};

// The height of a region's number on a page of `mmPerPixel`: as large as its circle holds with
// the clearance to spare, at most 8 mm.
double NumberSizeMm(const PaintByNumber& sheet, double mmPerPixel, std::size_t region, double clearanceMm);

// The legend's rows: each paint the sheet uses, in palette order, with its number (its place in
// the palette, from 1) and its share of the picture ("12.5 %").
struct LegendRow {
    int number;
    const Paint* paint;
    std::string share;
};
std::vector<LegendRow> LegendOf(const PaintByNumber& sheet);

// One SVG: the sheet (thin borders and the numbers, groups "borders" and "numbers", on the
// picture's pixel grid as the regions export) and beside it the legend (group "legend": a
// swatch, the number, the name and the share of the picture for each paint used).
bool WritePaintByNumberSvg(std::FILE* file, const PaintByNumberPage& page, double clearanceMm);

// A PDF of two pages: the sheet, fitted as printing fits the OutLine; then the legend and a
// small coloured solution, as a picture of its paints at 300 dots an inch.
bool WritePaintByNumberPdf(std::FILE* file, const PaintByNumberPage& page, double clearanceMm);

// The coloured solution at the picture's own size: each pixel in its region's paint.
Bitmap PaintedSolution(std::span<const int32_t> regions, int32_t width, int32_t height, const PaintByNumber& sheet);

} // namespace dravolin
