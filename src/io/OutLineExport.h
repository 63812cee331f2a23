#pragma once

#include "io/Bitmap.h"
#include "io/PaintByNumberWriter.h"
#include "io/VectorPage.h"
#include "segment/RichPixel.h"
#include "trace/VectorDrawing.h"

#include <cstdio>
#include <span>

namespace dravolin {

enum class ExportFormat { Png, Svg, Pdf };

// What Export OutLine writes: a 1-bit PNG with the BMP's pixels, or an SVG or PDF drawing in one
// of the three styles, with lines as traced (0) or thickened to `lineWeightMm` on the page.
struct ExportChoice {
    ExportFormat format = ExportFormat::Png;
    LineStyle style = LineStyle::Outlines;
    double lineWeightMm = 0;

    friend bool operator==(const ExportChoice&, const ExportChoice&) = default;
};

inline constexpr double kThinnestLineMm = 0.25;
inline constexpr double kThickestLineMm = 2.0;

// The file name extension of a format, without the dot.
const char* ExtensionOf(ExportFormat format);

// Writes the OutLine as `choice` says; vector drawings are fitted on `paper` as printing fits
// the OutLine. The Regions style draws `regions` (the records of the OutLine's pixels: their
// groups and colours); the PaintByNumber style writes `sheet` (as PNG its solution). Gives false
// when a write came up short or the style's source is missing; throws std::bad_alloc when memory
// runs out.
bool WriteOutLineExport(std::FILE* file, const Bitmap& outLine, std::span<const RichPixel> regions,
                        const ExportChoice& choice, const Paper& paper, const PaintSheet* sheet = nullptr);

} // namespace dravolin
