#include "io/OutLineExport.h"

#include "io/PdfWriter.h"
#include "io/PngWriter.h"
#include "io/SvgWriter.h"
#include "trace/OutlineTracing.h"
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

bool WriteOutLineExport(std::FILE* file, const Bitmap& outLine, const ExportChoice& choice,
                        const Paper& paper) {
    if (outLine.IsEmpty()) {
        return false; // a page for no pixels would have no size
    }
    if (choice.format == ExportFormat::Png) {
        return WriteOutLinePng(file, outLine);
    }
    const VectorDrawing drawing = choice.style == LineStyle::SingleStrokes
                                      ? TraceSingleStrokes(outLine)
                                      : TraceOutlines(outLine);
    const PageFit fit = FitOnPaper(paper, outLine.Width(), outLine.Height());
    return choice.format == ExportFormat::Svg ? WriteSvg(file, drawing, fit, choice.lineWeightMm)
                                              : WritePdf(file, drawing, fit, choice.lineWeightMm);
}

} // namespace dravolin
