// The regions as vectors: borders traced once and shared exactly, fills without seams.

#include "io/OutLineExport.h"
#include "io/PaintByNumberWriter.h"
#include "io/SvgWriter.h"
#include "io/VectorPage.h"
#include "trace/RegionTracing.h"

#include "TempDir.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dravolin {
namespace {

// Records whose groups are the letters of `rows` ('A' is group 0), each letter its own colour,
// all at full green: on magenta (no green), how much of a pixel shows the background is
// 1 − green / 255.
std::vector<RichPixel> Regions(const std::vector<std::string>& rows) {
    std::vector<RichPixel> pixels;
    for (const std::string& row : rows) {
        for (const char letter : row) {
            RichPixel pixel;
            pixel.group = letter - 'A';
            pixel.red = static_cast<uint8_t>(40 * pixel.group);
            pixel.green = 255;
            pixel.blue = static_cast<uint8_t>(250 - 40 * pixel.group);
            pixels.push_back(pixel);
        }
    }
    return pixels;
}

// Each pixel scaled to `scale` × `scale`.
std::vector<std::string> Scaled(const std::vector<std::string>& rows, int scale) {
    std::vector<std::string> big;
    for (const std::string& row : rows) {
        std::string wide;
        for (const char letter : row) {
            wide.append(static_cast<std::size_t>(scale), letter);
        }
        big.insert(big.end(), static_cast<std::size_t>(scale), wide);
    }
    return big;
}

QImage RenderFills(VectorDrawing drawing) {
    drawing.groups.clear(); // the fills alone
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    const PageFit fit = FitOnPaper({drawing.width * 25.4 / 72, drawing.height * 25.4 / 72, 0, 0, 0, 0},
                                   drawing.width, drawing.height);
    EXPECT_TRUE(WriteSvg(file, drawing, fit, 0));
    std::fclose(file);
    QSvgRenderer renderer(QByteArray(buffer, static_cast<qsizetype>(size)));
    std::free(buffer);
    QImage image(drawing.width, drawing.height, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, drawing.width, drawing.height));
    return image;
}

std::pair<double, double> Key(const Point& p) { return {p.x, p.y}; }

TEST(RegionExport, BordersAreSharedExactlyAndFillsLeaveNoSeam) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::size_t regions;
        std::map<int32_t, std::size_t> pathsOfRegion; // a region with a hole has two
        double junctionX, junctionY;                   // where three or more borders meet
        int bordersAtJunction;
    } cases[] = {
        {"a T junction", {"AAAA", "AAAA", "BBCC", "BBCC"}, 3, {{0, 1}, {1, 1}, {2, 1}}, 2, 2, 3},
        {"a cross", {"AABB", "AABB", "CCDD", "CCDD"}, 4, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, 2, 2, 4},
        {"a region with a hole", {"AAAAA", "ABBBA", "ABCBA", "ABBBA", "AAAAA"}, 3, {{0, 2}, {1, 2}, {2, 1}}, -1, -1, 0},
    };
    constexpr int kScale = 8;
    for (const auto& c : cases) {
        const std::vector<std::string> rows = Scaled(c.rows, kScale);
        const auto width = static_cast<int32_t>(rows[0].size()), height = static_cast<int32_t>(rows.size());
        const std::vector<RichPixel> pixels = Regions(rows);
        const VectorDrawing drawing = TraceRegions(pixels, width, height);
        ASSERT_EQ(drawing.fills.size(), c.regions) << c.name;
        for (const auto& [region, paths] : c.pathsOfRegion) {
            EXPECT_EQ(drawing.fills[static_cast<std::size_t>(region)].size(), paths) << c.name << ", region " << region;
        }
        // Every open border ends where two more end (a junction), never alone; the junction
        // is exact, not merely near.
        std::map<std::pair<double, double>, int> ends;
        for (const PathGroup& group : drawing.groups) {
            ASSERT_EQ(group.size(), 1u);
            if (!group[0].closed) {
                ++ends[Key(group[0].start)];
                ++ends[Key(group[0].segments.back().end)];
            }
        }
        for (const auto& [point, count] : ends) {
            EXPECT_GE(count, 3) << c.name << " at " << point.first << ", " << point.second;
        }
        if (c.bordersAtJunction > 0) {
            const std::pair<double, double> junction{c.junctionX * kScale, c.junctionY * kScale};
            EXPECT_EQ(ends[junction], c.bordersAtJunction) << c.name;
        }
        // Rendered on magenta, no pixel is more than half magenta, and inside each region the
        // fill is the region's own colour.
        const QImage image = RenderFills(drawing);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const QColor got = image.pixelColor(x, y);
                const double magenta = 1 - got.green() / 255.0;
                const FillColour& own = drawing.fillColours[static_cast<std::size_t>(pixels[static_cast<std::size_t>(y) * width + x].group)];
                EXPECT_LE(magenta, 0.5) << c.name << " at " << x << ", " << y;
                const bool inner = x % kScale > 0 && x % kScale < kScale - 1 && y % kScale > 0 && y % kScale < kScale - 1;
                if (inner) {
                    EXPECT_NEAR(got.red(), own.red, 2) << c.name << " at " << x << ", " << y;
                    EXPECT_NEAR(got.blue(), own.blue, 2) << c.name << " at " << x << ", " << y;
                }
            }
        }
    }
}

// A project's stored groups may be any numbers, negative or past the pixels' count: the regions
// are the same as numbered 0, 1, 2.
TEST(RegionExport, TakesGroupsNumberedAnyHow) {
    std::vector<RichPixel> pixels = Regions(Scaled({"AB", "CA"}, 4));
    const VectorDrawing plain = TraceRegions(pixels, 8, 8);
    const int32_t odd[] = {-7, 2000000000, 5};
    for (RichPixel& pixel : pixels) {
        pixel.group = odd[pixel.group];
    }
    const VectorDrawing traced = TraceRegions(pixels, 8, 8);
    EXPECT_EQ(traced.fills.size(), plain.fills.size());
    EXPECT_EQ(traced.groups.size(), plain.groups.size());
}

TEST(RegionExport, OneRegionIsThePictureItsBorderTheFrame) {
    const std::vector<RichPixel> pixels = Regions(Scaled({"AA", "AA"}, 5));
    const VectorDrawing drawing = TraceRegions(pixels, 10, 10);
    ASSERT_EQ(drawing.groups.size(), 1u);
    const VectorPath& frame = drawing.groups[0][0];
    EXPECT_TRUE(frame.closed);
    EXPECT_EQ(frame.segments.size(), 4u); // the four sides, straight
    ASSERT_EQ(drawing.fills.size(), 1u);
    EXPECT_EQ(drawing.fills[0].size(), 1u);
}

// The PNG of a paint-by-number sheet is its solution: each pixel its region's paint.
TEST(PaintByNumberExport, ThePngIsTheSolutionPixelForPixel) {
    const std::vector<RichPixel> pixels = Regions(Scaled({"AABB", "AACB", "DDCB"}, 12));
    const int32_t width = 48, height = 36;
    PaintByNumberOptions options;
    options.palette = {{"Sky", {20, 240, 250}}, {"Mint", {100, 250, 160}}, {"Lime", {150, 250, 110}}, {"Rose", {250, 40, 90}}};
    options.mmPerPixel = 2.0;
    const PaintSheet sheet = MakePaintSheet(pixels, width, height, options);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    EXPECT_TRUE(WriteOutLineExport(file, Bitmap(width, height), pixels, {ExportFormat::Png, LineStyle::PaintByNumber, 0},
                                   Paper{}, &sheet));
    std::fclose(file);
    const QImage png = QImage::fromData(QByteArray(buffer, static_cast<qsizetype>(size)), "png");
    std::free(buffer);
    ASSERT_EQ(png.size(), QSize(width, height));
    std::set<QRgb> colours;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* solution = SheetSolution(sheet).ScanLine(y);
        for (int32_t x = 0; x < width; ++x, solution += 3) {
            ASSERT_EQ(png.pixel(x, y), qRgb(solution[2], solution[1], solution[0])) << x << ", " << y;
            colours.insert(png.pixel(x, y));
        }
    }
    EXPECT_GE(colours.size(), 3u); // the regions took several paints
}

// Page `page` of a PDF rendered in colour at 72 dots an inch (a point a dot), without smoothing.
QImage RenderPdfPage(const std::string& pdf, int page) {
    testing::TempDir folder;
    const std::string path = folder.File("sheet.pdf");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(pdf.data(), 1, pdf.size(), file);
    std::fclose(file);
    const std::string command = "pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                " -aa no -aaVector no -singlefile '" + path + "' '" + folder.File("page") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return QImage(QString::fromStdString(folder.File("page.ppm")));
}

// The legend page shows the solution small in the lower half, each region in its paint and
// turned as the sheet is; the document's title is its information.
TEST(PaintByNumberExport, TheLegendPageShowsTheSolutionInItsPaints) {
    const Paper a4{210, 297, 10, 10, 10, 10};
    const std::vector<std::string> grid{"AABB", "AACB", "DDCB"}; // 4 × 3 cells of 12 pixels
    for (const bool turned : {false, true}) {
        std::vector<std::string> rows = Scaled(grid, 12);
        if (!turned) { // standing: the grid's columns as rows
            std::vector<std::string> standing(rows[0].size(), std::string(rows.size(), ' '));
            for (std::size_t y = 0; y < rows.size(); ++y) {
                for (std::size_t x = 0; x < rows[0].size(); ++x) {
                    standing[x][y] = rows[y][x];
                }
            }
            rows = standing;
        }
        const auto width = static_cast<int32_t>(rows[0].size()), height = static_cast<int32_t>(rows.size());
        const std::vector<RichPixel> pixels = Regions(rows);
        const PageFit fit = FitOnPaper(a4, width, height);
        ASSERT_EQ(fit.turned, turned);
        PaintByNumberOptions options;
        options.palette = {{"Sky", {20, 240, 250}}, {"Mint", {100, 250, 160}}, {"Lime", {150, 250, 110}}, {"Rose", {250, 40, 90}}};
        options.mmPerPixel = fit.mmPerPixel;
        const PaintSheet sheet = MakePaintSheet(pixels, width, height, options);
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* file = open_memstream(&buffer, &size);
        EXPECT_TRUE(WriteOutLineExport(file, Bitmap(width, height), pixels, {ExportFormat::Pdf, LineStyle::PaintByNumber, 0},
                                       a4, &sheet));
        std::fclose(file);
        const std::string pdf(buffer, size);
        std::free(buffer);
        const QImage page = RenderPdfPage(pdf, 2);
        ASSERT_NEAR(page.width(), 595, 1);
        ASSERT_NEAR(page.height(), 842, 1);
        // The solution is what is not white in the lower half, where the legend is not.
        QRect box;
        for (int y = page.height() / 2; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                box |= page.pixel(x, y) != qRgb(255, 255, 255) ? QRect(x, y, 1, 1) : QRect();
            }
        }
        ASSERT_FALSE(box.isEmpty()) << "turned " << turned;
        EXPECT_NEAR(box.width() / (0.4 * fit.widthMm * 72 / 25.4), 1, 0.05) << "turned " << turned;
        EXPECT_NEAR(box.height() / (0.4 * fit.heightMm * 72 / 25.4), 1, 0.05) << "turned " << turned;
        std::set<QRgb> paints;
        for (const Paint& paint : options.palette) {
            paints.insert(qRgb(paint.rgb[0], paint.rgb[1], paint.rgb[2]));
        }
        // At each cell's middle, the paint the solution gives it. Turned, the picture's x runs
        // up the page and its y to the right.
        for (int32_t y = 6; y < height; y += 12) {
            for (int32_t x = 6; x < width; x += 12) {
                const uint8_t* painted = SheetSolution(sheet).ScanLine(y) + 3 * x;
                const double across = turned ? (y + 0.5) / height : (x + 0.5) / width;
                const double down = turned ? 1 - (x + 0.5) / width : (y + 0.5) / height;
                const QRgb got = page.pixel(box.left() + static_cast<int>(across * box.width()),
                                            box.top() + static_cast<int>(down * box.height()));
                EXPECT_EQ(got, qRgb(painted[2], painted[1], painted[0])) << "turned " << turned << " at " << x << ", " << y;
                EXPECT_TRUE(paints.contains(got));
            }
        }
        EXPECT_NE(pdf.find("/Info 4 0 R"), std::string::npos);
        EXPECT_NE(pdf.find("4 0 obj\n<< /Title (Dravolin! paint by number)"), std::string::npos);
    }
}

} // namespace
} // namespace dravolin
