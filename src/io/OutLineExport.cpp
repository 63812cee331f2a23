/*
 * Carries out one export choice on an open file. WriteOutLineExport turns away an empty OutLine,
 * sends paint-by-number sheets to their own writer, and writes any other PNG straight from the
 * bitmap. What remains is a vector drawing: Traced picks the tracer, FitOnPaper places the result,
 * and the SVG or PDF writer puts it in the file. The order of these checks matters, as the later
 * steps rely on the earlier ones.
 */
#include "io/OutLineExport.h"

#include "io/PaintByNumberWriter.h"
#include "io/PdfWriter.h"
#include "io/PngWriter.h"
#include "io/SvgWriter.h"
#include "trace/OutlineTracing.h"
#include "trace/RegionTracing.h"
#include "trace/StrokeTracing.h"

namespace dravolin {

const char* ExtensionOf(ExportFormat format) {
    switch (format) {
    case ExportFormat::Png:
        return "png";
    case ExportFormat::Svg:
        return "svg";
    case ExportFormat::Pdf:
        return "pdf";
    }
    // Reached when `format` holds a value outside the enumerators, so the result is a valid string
    // in that case too.
    return "";
}

namespace {

VectorDrawing Traced(const Bitmap& outLine, std::span<const RichPixel> regions, LineStyle style) {
    switch (style) {
    case LineStyle::SingleStrokes:
        return TraceSingleStrokes(outLine);
    case LineStyle::Regions:
        return TraceRegions(regions, outLine.Width(), outLine.Height());
    case LineStyle::Outlines:
    // WriteOutLineExport handles PaintByNumber before it calls Traced, so the case is here to
    // complete the switch.
    case LineStyle::PaintByNumber:
        break;
    }
    return TraceOutlines(outLine);
}

// The sheet, its legend and its solution; as PNG the solution alone.
bool WritePaintByNumberExport(std::FILE* file, const PaintSheet& sheet, ExportFormat format, const Paper& paper) {
    const int32_t width = sheet.width, height = sheet.height;
    if (format == ExportFormat::Png) {
        // Kept in palette order: the row bytes written below are indices into this list, so an
        // index has to fit a byte.
        std::vector<std::array<uint8_t, 3>> paints;
        for (const Paint& paint : sheet.sheet.palette) {
            paints.push_back(paint.rgb);
        }
        return WritePalettePng(file, width, height, paints, [&](int32_t y, uint8_t* row) {
            const int32_t* region = sheet.regions.data() + static_cast<std::size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x) {
                row[x] = static_cast<uint8_t>(sheet.sheet.paintOf[static_cast<std::size_t>(region[x])]);
            }
        });
    }
    const PaintByNumberPage page{TracedRegions(sheet), sheet.sheet, FitOnPaper(paper, width, height), sheet.Solution()};
    const double clearance = PaintByNumberOptions{}.clearanceMm;
    return format == ExportFormat::Svg ? WritePaintByNumberSvg(file, page, clearance)
                                       : WritePaintByNumberPdf(file, page, clearance);
}

} // namespace

bool WriteOutLineExport(std::FILE* file, const Bitmap& outLine, std::span<const RichPixel> regions,
                        const ExportChoice& choice, const Paper& paper, const PaintSheet* sheet) {
    if (outLine.IsEmpty()) {
        return false; // a page for no pixels would have no size
    }
    // Tested before the format, because this style's PNG shows the solution and not the OutLine's
    // pixels.
    if (choice.style == LineStyle::PaintByNumber) {
        return sheet != nullptr && WritePaintByNumberExport(file, *sheet, choice.format, paper);
    }
    if (choice.format == ExportFormat::Png) {
        return WriteOutLinePng(file, outLine);
    }
    // One record is needed for each pixel: 640 × 480 takes 307200. The other styles are traced
    // from the bitmap alone.
    if (choice.style == LineStyle::Regions &&
        regions.size() != static_cast<std::size_t>(outLine.Width()) * outLine.Height()) {
        return false; // no regions to draw: an OutLine without its picture
    }
    const VectorDrawing drawing = Traced(outLine, regions, choice.style);
    const PageFit fit = FitOnPaper(paper, outLine.Width(), outLine.Height());
    return choice.format == ExportFormat::Svg ? WriteSvg(file, drawing, fit, choice.lineWeightMm)
                                              : WritePdf(file, drawing, fit, choice.lineWeightMm);
}

} // namespace dravolin
