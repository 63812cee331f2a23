#include "io/PdfWriter.h"

#include "io/Deflate.h"
#include "io/VectorText.h"
#include "segment/ThreadPool.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace dravolin {
namespace {

constexpr double kPointsPerMm = 72 / 25.4;

void AppendPathOperators(std::string& text, const VectorPath& path) {
    AppendPoint(text, path.start);
    text += " m\n";
    if (path.segments.empty()) { // a dot: round caps draw it
        AppendPoint(text, path.start);
        text += " l\n";
    }
    for (const PathSegment& segment : path.segments) {
        if (segment.curved) {
            AppendPoint(text, segment.control1);
            text += ' ';
            AppendPoint(text, segment.control2);
            text += ' ';
            AppendPoint(text, segment.end);
            text += " c\n";
        } else {
            AppendPoint(text, segment.end);
            text += " l\n";
        }
    }
    if (path.closed) {
        text += "h\n";
    }
}

// Maps the OutLine's pixel grid (y downwards) onto the page (points, y upwards), turned a
// quarter counter-clockwise when the fit says so.
std::string PlacementMatrix(const VectorDrawing& drawing, const PageFit& fit) {
    const double scale = fit.mmPerPixel * kPointsPerMm;
    const double left = fit.leftMm * kPointsPerMm;
    const double top = (fit.pageHeightMm - fit.topMm) * kPointsPerMm;
    using Matrix = std::array<double, 6>;
    const Matrix matrix = fit.turned ? Matrix{0, scale, scale, 0, left, top - drawing.width * scale}
                                     : Matrix{scale, 0, 0, -scale, left, top};
    std::string text;
    for (double value : matrix) {
        AppendNumber(text, value, 5);
        text += ' ';
    }
    return text + "cm\n";
}

// Regions: each region filled in its colour, then the borders stroked black over them.
std::string RegionsContent(const VectorDrawing& drawing, const PageFit& fit, double weight) {
    std::string text = "q\n" + PlacementMatrix(drawing, fit) + "0 G 1 J 1 j ";
    AppendNumber(text, weight, 3);
    text += " w\n";
    for (std::size_t r = 0; r < drawing.fills.size(); ++r) {
        if (drawing.fills[r].empty()) {
            continue;
        }
        const FillColour& colour = drawing.fillColours[r];
        for (const uint8_t c : {colour.red, colour.green, colour.blue}) {
            AppendNumber(text, c / 255.0, 4);
            text += ' ';
        }
        text += "rg\n";
        for (const VectorPath& path : drawing.fills[r]) {
            AppendPathOperators(text, path);
        }
        text += "f*\n";
    }
    for (const PathGroup& group : drawing.groups) {
        for (const VectorPath& path : group) {
            AppendPathOperators(text, path);
        }
        text += "S\n";
    }
    return text + "Q\n";
}

std::string PageContent(const VectorDrawing& drawing, const PageFit& fit, double lineWeightMm) {
    const double weight = LineWeightInPixels(fit, lineWeightMm);
    if (drawing.style == LineStyle::Regions) {
        return RegionsContent(drawing, fit, weight);
    }
    const bool strokes = drawing.style == LineStyle::SingleStrokes;
    const bool thickened = !strokes && weight > 1;
    std::string text = "q\n" + PlacementMatrix(drawing, fit) + "0 g 0 G 1 J 1 j ";
    // Outlines are thickened by a stroke of what the weight adds to a pixel: none when a pixel
    // is already as thick (a negative width is no width to a reader).
    AppendNumber(text, strokes ? weight : std::max(weight - 1, 0.0), 3);
    text += " w\n";
    const char* paint = strokes ? "S\n" : thickened ? "B*\n" : "f*\n";
    for (const PathGroup& group : drawing.groups) {
        for (const VectorPath& path : group) {
            AppendPathOperators(text, path);
        }
        text += paint;
    }
    return text + "Q\n";
}

// Writes the objects to the file as they come, keeping only their offsets for the table at the
// end: the page content, the largest part by far, is not copied once more.
class PdfObjects {
  public:
    explicit PdfObjects(std::FILE* file) : file_(file) { Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"); }

    // Gives the object's number.
    std::size_t Add(const std::string& body) {
        Begin();
        Write(body);
        End();
        return offsets_.size();
    }
    void AddStream(const std::string& dictionary, std::string_view data) {
        Begin();
        Write(dictionary + "\nstream\n");
        Write(data);
        Write("\nendstream");
        End();
    }

    // The cross-reference table and trailer naming object `info` the document's information;
    // whether every byte was written.
    bool Finish(std::size_t info) {
        const std::size_t xref = written_;
        std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t offset : offsets_) {
            char entry[24];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            table += entry;
        }
        table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) +
                 " /Root 1 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        Write(table);
        return ok_;
    }

  private:
    void Begin() {
        offsets_.push_back(written_);
        Write(std::to_string(offsets_.size()) + " 0 obj\n");
    }
    void End() { Write("\nendobj\n"); }
    void Write(std::string_view bytes) {
        ok_ = ok_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
        written_ += bytes.size();
    }

    std::FILE* file_;
    std::size_t written_ = 0;
    std::vector<std::size_t> offsets_;
    bool ok_ = true;
};

} // namespace

std::string PdfDrawing(const VectorDrawing& drawing, const PageFit& fit, double lineWeightMm) {
    return PageContent(drawing, fit, lineWeightMm);
}

bool WritePdfPages(std::FILE* file, const std::vector<PdfPage>& pages, double widthMm, double heightMm,
                   const std::string& title) {
    std::string mediaBox = "[0 0 ";
    AppendNumber(mediaBox, widthMm * kPointsPerMm, 3);
    mediaBox += ' ';
    AppendNumber(mediaBox, heightMm * kPointsPerMm, 3);
    mediaBox += ']';
    // Objects: 1 catalog, 2 pages, 3 font, 4 info, then a page and its content for each page,
    // then the pages' images in order.
    const auto pageObject = [](std::size_t page) { return std::to_string(5 + 2 * page); };
    std::string kids;
    std::vector<const PdfImage*> images;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        kids += (page ? " " : "") + pageObject(page) + " 0 R";
        for (const PdfImage& image : pages[page].images) {
            images.push_back(&image);
        }
    }
    // Every stream compressed side by side: the pages' contents, then the images.
    std::vector<std::string> streams(pages.size() + images.size());
    RunTasks(&ThreadPool::Shared(), static_cast<int>(streams.size()), [&](int task) {
        const auto t = static_cast<std::size_t>(task);
        streams[t] = Deflated(t < pages.size() ? pages[t].content : images[t - pages.size()]->rgb);
    });
    PdfObjects pdf(file);
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const std::size_t info = pdf.Add("<< /Title (" + title + ") /Producer (Dravolin!) >>");
    std::size_t nextImage = 5 + 2 * pages.size();
    for (std::size_t page = 0; page < pages.size(); ++page) {
        std::string pictures;
        for (std::size_t i = 0; i < pages[page].images.size(); ++i) {
            pictures += (i ? " /Im" : " /XObject << /Im") + std::to_string(i) + ' ' + std::to_string(nextImage++) + " 0 R";
        }
        pictures += pictures.empty() ? "" : " >>";
        const std::string& content = streams[page];
        pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources << /Font << /F1 3 0 R >>" +
                pictures + " >> /Contents " + std::to_string(6 + 2 * page) + " 0 R >>");
        pdf.AddStream("<< /Length " + std::to_string(content.size()) + " /Filter /FlateDecode >>", content);
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string& data = streams[pages.size() + i];
        pdf.AddStream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(images[i]->width) + " /Height " +
                          std::to_string(images[i]->height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                          std::to_string(data.size()) + " /Filter /FlateDecode >>",
                      data);
    }
    return pdf.Finish(info);
}

bool WritePdf(std::FILE* file, const VectorDrawing& drawing, const PageFit& fit,
              double lineWeightMm) {
    return WritePdfPages(file, {PdfPage{PageContent(drawing, fit, lineWeightMm)}}, fit.pageWidthMm, fit.pageHeightMm,
                         "Dravolin! OutLine");
}

} // namespace dravolin
