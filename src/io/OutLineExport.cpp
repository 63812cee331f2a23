#include "io/OutLineExport.h"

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
        break;
    }
    return TraceOutlines(outLine);
}

} // namespace

bool WriteOutLineExport(std::FILE* file, const Bitmap& outLine, std::span<const RichPixel> regions,
                        const ExportChoice& choice, const Paper& paper) {
    if (outLine.IsEmpty()) {
        return false; // a page for no pixels would have no size
    }
    if (choice.format == ExportFormat::Png) {
        return WriteOutLinePng(file, outLine);
    }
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
