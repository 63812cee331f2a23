#include "io/SvgWriter.h"

#include "io/VectorText.h"

namespace dravolin {
namespace {

constexpr std::size_t kFlushAt = 1 << 20;

void AppendPathData(std::string& text, const VectorPath& path) {
    text += 'M';
    AppendPoint(text, path.start);
    for (const PathSegment& segment : path.segments) {
        if (segment.curved) {
            text += 'C';
            AppendPoint(text, segment.control1);
            text += ' ';
            AppendPoint(text, segment.control2);
            text += ' ';
        } else {
            text += 'L';
        }
        AppendPoint(text, segment.end);
    }
    if (path.closed) {
        text += 'Z';
    }
}

// A lone pixel as a disc the width of the line: not every renderer draws a zero-length path.
void AppendDot(std::string& text, const Point& centre, double weight) {
    text += "<circle cx=\"";
    AppendNumber(text, centre.x);
    text += "\" cy=\"";
    AppendNumber(text, centre.y);
    text += "\" r=\"";
    AppendNumber(text, weight / 2, 3);
    text += "\" fill=\"#000\" stroke=\"none\"/>\n";
}

std::string GroupStyle(const VectorDrawing& drawing, double weight) {
    std::string style;
    if (drawing.style == LineStyle::SingleStrokes) {
        style = "fill=\"none\" stroke=\"#000\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
                "stroke-width=\"";
        AppendNumber(style, weight, 3);
        style += '"';
    } else {
        style = "fill=\"#000\" fill-rule=\"evenodd\"";
        if (weight > 1) { // the filled line is one pixel wide already
            style += " stroke=\"#000\" stroke-linejoin=\"round\" stroke-width=\"";
            AppendNumber(style, weight - 1, 3);
            style += '"';
        }
    }
    return style;
}

} // namespace

bool WriteSvg(std::FILE* file, const VectorDrawing& drawing, const PageFit& fit,
              double lineWeightMm) {
    const double weight = LineWeightInPixels(fit, lineWeightMm);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    AppendNumber(text, drawing.width * fit.mmPerPixel, 3);
    text += "mm\" height=\"";
    AppendNumber(text, drawing.height * fit.mmPerPixel, 3);
    text += "mm\" viewBox=\"0 0 " + std::to_string(drawing.width) + ' ' +
            std::to_string(drawing.height) + "\">\n<title>Dravolin! OutLine</title>\n<g " +
            GroupStyle(drawing, weight) + ">\n";
    bool written = true;
    const auto flush = [&] {
        written = written && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        text.clear();
    };
    for (const PathGroup& group : drawing.groups) {
        if (group.size() == 1 && group[0].segments.empty()) {
            AppendDot(text, group[0].start, weight);
            continue;
        }
        text += "<path d=\"";
        for (const VectorPath& path : group) {
            AppendPathData(text, path);
        }
        text += "\"/>\n";
        if (text.size() >= kFlushAt) {
            flush();
        }
    }
    text += "</g>\n</svg>\n";
    flush();
    return written;
}

} // namespace dravolin
