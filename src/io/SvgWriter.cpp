/*
 * Writes a drawing as SVG text, gathered in one string that goes to the file whenever it has grown
 * past a limit, so a large drawing is never held whole as text. Coordinates stay in the drawing's
 * pixels, and the size in millimetres comes from the page fit. Regions get a group of fills and a
 * group of borders; the other styles get one group whose style depends on whether the lines are
 * strokes or filled shapes.
 */
#include "io/SvgWriter.h"

#include "io/VectorText.h"

#include <functional>

namespace dravolin {
namespace {

// A mark to check after each path, not a cap: one long path may carry the text past it.
constexpr std::size_t kFlushAt = 1 << 20;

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
            // Half of a stroke falls on each side of the edge, so a weight of 3 needs a stroke of
            // 2: one pixel more on both sides of the one-pixel line.
            AppendNumber(style, weight - 1, 3);
            style += '"';
        }
    }
    return style;
}

void AppendColour(std::string& text, const FillColour& colour) {
    static constexpr char kHex[] = "0123456789abcdef";
    text += '#';
    for (const uint8_t c : {colour.red, colour.green, colour.blue}) {
        // High digit first: 200 gives "c8".
        text += kHex[c >> 4];
        text += kHex[c & 15];
    }
}

// Regions: the fills first, each region one path in its colour, then the borders over them, each
// in its own group so that a user can hide either.
void AppendRegions(std::string& text, const VectorDrawing& drawing, double weight,
                   const std::function<void()>& flushWhenFull) {
    text += "<g id=\"fills\" stroke=\"none\" fill-rule=\"evenodd\">\n";
    for (std::size_t r = 0; r < drawing.fills.size(); ++r) {
        // The index goes on counting over empty regions, because it also picks the colour.
        if (drawing.fills[r].empty()) {
            continue;
        }
        text += "<path fill=\"";
        AppendColour(text, drawing.fillColours[r]);
        text += "\" d=\"";
        // All outlines of a region share one path element, so that the even-odd rule can cut its
        // holes out.
        for (const VectorPath& path : drawing.fills[r]) {
            AppendPathData(text, path);
        }
        text += "\"/>\n";
        flushWhenFull();
    }
    text += "</g>\n<g id=\"borders\" fill=\"none\" stroke=\"#000\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\" stroke-width=\"";
    AppendNumber(text, weight, 3);
    text += "\">\n";
    for (const PathGroup& group : drawing.groups) {
        text += "<path d=\"";
        for (const VectorPath& path : group) {
            AppendPathData(text, path);
        }
        text += "\"/>\n";
        flushWhenFull();
    }
    text += "</g>\n";
}

} // namespace

bool WriteSvg(std::FILE* file, const VectorDrawing& drawing, const PageFit& fit,
              double lineWeightMm) {
    // The viewBox makes one unit a pixel, so the weight is needed in pixels too.
    const double weight = LineWeightInPixels(fit, lineWeightMm);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    // A drawing 1000 pixels wide at 0.2 mm a pixel is 200 mm wide.
    AppendNumber(text, drawing.width * fit.mmPerPixel, 3);
    text += "mm\" height=\"";
    AppendNumber(text, drawing.height * fit.mmPerPixel, 3);
    text += "mm\" viewBox=\"0 0 " + std::to_string(drawing.width) + ' ' +
            std::to_string(drawing.height) + "\">\n<title>Dravolin! OutLine</title>\n";
    bool written = true;
    const auto flush = [&] {
        // After a short write nothing more is sent, yet the text is still emptied, so memory stays
        // bounded while the loops run on to their end.
        written = written && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        text.clear();
    };
    if (drawing.style == LineStyle::Regions) {
        AppendRegions(text, drawing, weight, [&] {
            if (text.size() >= kFlushAt) {
                flush();
            }
        });
        text += "</svg>\n";
        flush();
        return written;
    }
    text += "<g " + GroupStyle(drawing, weight) + ">\n";
    for (const PathGroup& group : drawing.groups) {
        // A single path with a start and no segments is a lone pixel.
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
    // Sends what has gathered since the last flush; without it the closing tags would be missing.
    flush();
    return written;
}

} // namespace dravolin
