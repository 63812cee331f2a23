// Tracing the OutLine into vectors, and the SVG and PDF files made of them, rendered back.

#include "io/PdfWriter.h"
#include "io/SvgWriter.h"
#include "io/VectorPage.h"
#include "io/VectorText.h"
#include "trace/OutlineTracing.h"
#include "trace/StrokeTracing.h"
#include "trace/Thinning.h"

#include "TempDir.h"
#include "TestImages.h"
#include "VectorTestSupport.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace dravolin {
namespace {

using testing::Mask;
using testing::ShareWithinOnePixel;

// A width × height OutLine black where inside(x, y) holds for the pixel's centre.
template <class Inside>
Bitmap OutLineWhere(int32_t width, int32_t height, Inside inside) {
    Bitmap outLine(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Three bytes a pixel, all alike, so the pixel is pure black or white. Sampling at the
            // centre makes x > 5 && x < 55 take pixels 5 to 54, exactly 50 of them, with no doubt
            // about the borders.
            std::fill_n(outLine.ScanLine(y) + 3 * x, 3, inside(x + 0.5, y + 0.5) ? 0 : 255);
        }
    }
    return outLine;
}


// Zhang and Suen's thinning as published: whole-picture passes until nothing changes.
Mask LiteralZhangSuen(Mask mask, int32_t width, int32_t height) {
    // Pixels beyond the edge read as white, so black touching the border is thinned like any other
    // and the neighbour lookups below need no checks of their own.
    const auto at = [&](int32_t x, int32_t y) -> int {
        return x >= 0 && y >= 0 && x < width && y < height ? mask[y * width + x] : 0;
    };
    // Runs until a round of both steps removes nothing. One idle step is not enough to stop, since
    // the other step looks at different sides and may still find pixels.
    for (bool changed = true; changed;) {
        changed = false;
        for (int step = 0; step < 2; ++step) {
            // Removals are gathered here and made after the scan, so each pixel is judged by the
            // mask as it stood when the step began. Clearing them at once would make the result
            // depend on the scan order.
            std::vector<int32_t> removed;
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    if (!at(x, y)) {
                        continue;
                    }
                    // The eight neighbours clockwise from the one above: p[0] above, p[2] right,
                    // p[4] below, p[6] left, with the diagonals at the odd indices.
                    const int p[8] = {at(x, y - 1), at(x + 1, y - 1), at(x + 1, y), at(x + 1, y + 1),
                                      at(x, y + 1), at(x - 1, y + 1), at(x - 1, y), at(x - 1, y - 1)};
                    // b counts the black neighbours, a the changes from white to black on the way
                    // round, wrapping from p[7] to p[0]. With a == 1 the black neighbours form a
                    // single run, so taking the pixel away does not cut a line in two.
                    int b = 0, a = 0;
                    for (int i = 0; i < 8; ++i) {
                        b += p[i];
                        a += p[i] == 0 && p[(i + 1) % 8] == 1;
                    }
                    // The first step takes pixels with white to the right or below, or with white
                    // both above and to the left; the second step mirrors this. Without the split
                    // a line two pixels thick could lose both its sides at once and vanish.
                    const bool sides = step == 0 ? p[0] * p[2] * p[4] == 0 && p[2] * p[4] * p[6] == 0
                                                 : p[0] * p[2] * p[6] == 0 && p[0] * p[4] * p[6] == 0;
                    // b >= 2 spares line ends (one neighbour) and lone pixels (none); b <= 6
                    // spares pixels deep inside the black.
                    if (b >= 2 && b <= 6 && a == 1 && sides) {
                        removed.push_back(y * width + x);
                    }
                }
            }
            for (int32_t i : removed) {
                mask[i] = 0;
            }
            changed = changed || !removed.empty();
        }
    }
    return mask;
}

// Row by row, '#' to 1 and any other character to 0. The rows must be of equal length, because
// callers take the width from the first one and index by y * width + x.
Mask MaskFromRows(const std::vector<std::string>& rows) {
    Mask mask;
    for (const std::string& row : rows) {
        for (char c : row) {
            mask.push_back(c == '#');
        }
    }
    return mask;
}

// Needs at least one row, and rows no shorter than the first, whose length becomes the width.
Bitmap OutLineFromRows(const std::vector<std::string>& rows) {
    Bitmap outLine(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    outLine.FillWhite();
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        for (int32_t x = 0; x < outLine.Width(); ++x) {
            if (rows[y][x] == '#') {
                std::fill_n(outLine.ScanLine(y) + 3 * x, 3, 0);
            }
        }
    }
    return outLine;
}

TEST(Thinning, LeavesWhatTheWholePicturePassesLeave) {
    // A fixed seed, and plain remainders instead of a library distribution, give the same blobs on
    // each run.
    std::mt19937 random(3);
    for (int round = 0; round < 12; ++round) {
        // From 20 × 15 in the first round to 97 × 70 in the last, so width and height are never
        // equal and a mix-up of the two would show.
        const int32_t width = 20 + round * 7, height = 15 + round * 5;
        // Blobs of every thickness, with holes: discs of random radius.
        Mask mask(static_cast<std::size_t>(width) * height, 0);
        for (int disc = 0; disc < 6 + round; ++disc) {
            const int32_t cx = random() % width, cy = random() % height;
            const int32_t radius = 1 + random() % 6;
            // Discs 3, 7, 11 and so on cut a hole out of what was drawn before them; a later disc
            // may fill part of it again.
            const bool hole = disc % 4 == 3;
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
                        mask[y * width + x] = !hole;
                    }
                }
            }
        }
        // ThinToMiddleLines works in place, so it gets a copy; mask must stay as drawn for the
        // reference, which takes its own copy by value.
        Mask thinned = mask;
        ThinToMiddleLines(thinned, width, height);
        EXPECT_EQ(thinned, LiteralZhangSuen(mask, width, height)) << "round " << round;
    }
}

TEST(Thinning, KeepsOnePixelLinesAndFindsTheMiddle) {
    struct Case {
        std::vector<std::string> before, after;
    };
    // In the second case the first step strips the bottom row, the right column and the top left
    // corner. The second strips the rest of the top row and the pixels at both ends of the middle
    // row. The two pixels left have one neighbour each, so they stay as line ends. The one-pixel
    // lines in the other cases come back unchanged.
    const Case cases[] = {
        {{".......", ".#####.", "......."}, {".......", ".#####.", "......."}},
        {{".......", ".#####.", ".#####.", ".#####.", "......."},
         {".......", ".......", "..##...", ".......", "......."}},
        {{"#....", ".#...", "..#..", "...##"}, {"#....", ".#...", "..#..", "...##"}},
    };
    for (const Case& c : cases) {
        Mask mask = MaskFromRows(c.before);
        ThinToMiddleLines(mask, static_cast<int32_t>(c.before[0].size()),
                          static_cast<int32_t>(c.before.size()));
        EXPECT_EQ(mask, MaskFromRows(c.after)) << c.before[1];
    }
}

// A drawn shape and the number of open paths, closed paths and dots its tracing must give. The
// name becomes part of the test's name, so it holds letters only.
struct StrokeCase {
    const char* name;
    std::vector<std::string> rows;
    int open, closed, dots;
};

class SingleStrokeShapes : public ::testing::TestWithParam<StrokeCase> {};

// Each line once: a path from end to end, on through a junction where the line goes straight on,
// a loop closed, a lone pixel (or a shape thinning would wipe out) a dot; spurs under 3 pixels
// and holes under 4 are not drawn. Every open path starts and ends on a pixel centre.
TEST_P(SingleStrokeShapes, DrawsEachLineOnce) {
    const StrokeCase& c = GetParam();
    const VectorDrawing drawing = TraceSingleStrokes(OutLineFromRows(c.rows));
    int open = 0, closed = 0, dots = 0;
    for (const PathGroup& group : drawing.groups) {
        // Single strokes come one path to a group, which is why the tests below read group[0]
        // without looking further.
        ASSERT_EQ(group.size(), 1u);
        const VectorPath& path = group[0];
        // A dot is a path with a start and no segments. It must be sorted out before the open
        // paths, whose check reads segments.back().
        if (path.segments.empty()) {
            ++dots;
            continue;
        }
        (path.closed ? closed : open)++;
        if (!path.closed) {
            for (const Point& end : {path.start, path.segments.back().end}) {
                EXPECT_DOUBLE_EQ(end.x - std::floor(end.x), 0.5);
                EXPECT_DOUBLE_EQ(end.y - std::floor(end.y), 0.5);
            }
        }
    }
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(dots, c.dots);
}

// The holes mark the limit: Ring encloses 2 × 2 = 4 white pixels and stays a loop, while
// TinyHoleIsFilled encloses one, becomes a solid 3 × 3 block and ends as a dot. In CrossIsTwoLines
// four arms meet, but opposite arms pair up, so two paths are expected. LoopOnAStemIsOneLine runs
// up the stem and round the loop in one go, and counts as open.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SingleStrokeShapes,
    ::testing::Values(
        StrokeCase{"Straight", {"........", ".######.", "........"}, 1, 0, 0},
        StrokeCase{"Staircase", {"#......", ".##....", "...##..", ".....##"}, 1, 0, 0},
        StrokeCase{"CrossIsTwoLines", {"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."}, 2, 0, 0},
        StrokeCase{"TeeIsABarAndAStem", {"#######", "...#...", "...#...", "...#..."}, 2, 0, 0},
        StrokeCase{"Ring", {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}, 0, 1, 0},
        StrokeCase{"Diamond", {"..#..", ".#.#.", "#...#", ".#.#.", "..#.."}, 0, 1, 0},
        StrokeCase{"TinyHoleIsFilled", {".....", ".###.", ".#.#.", ".###.", "....."}, 0, 0, 1},
        StrokeCase{"LonePixels", {"#...#", ".....", "..#.."}, 0, 0, 3},
        StrokeCase{"TwoByTwoBlockIsADot", {"....", ".##.", ".##.", "...."}, 0, 0, 1},
        StrokeCase{"ThickBarToItsMiddle", {"..........", ".########.", ".########.", ".########.", ".........."}, 1, 0, 0},
        StrokeCase{"SpurIsPruned", {"..........", ".########.", "....#.....", ".........."}, 1, 0, 0},
        StrokeCase{"LoopOnAStemIsOneLine", {".####.", ".#..#.", ".#..#.", ".####.", "...#..", "...#..", "...#.."}, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SingleStrokes, LinesThatMeetStillMeetAfterSmoothing) {
    const VectorDrawing drawing = TraceSingleStrokes(OutLineFromRows(
        {"...........", ".....#.....", "....#......", "...#.......", "###########", "......#....",
         ".......#...", "........#..", "...........", "..........."}));
    // The long line goes on through both junctions; each branch ends exactly on one of its points.
    ASSERT_EQ(drawing.groups.size(), 3u);
    // The points of each line in drawing order: its start, then the end of each segment.
    std::vector<std::vector<Point>> vertices;
    for (const PathGroup& group : drawing.groups) {
        vertices.push_back({group[0].start});
        for (const PathSegment& segment : group[0].segments) {
            vertices.back().push_back(segment.end);
        }
    }
    int meeting = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        for (const Point& end : {vertices[i].front(), vertices[i].back()}) {
            for (std::size_t j = 0; j < vertices.size(); ++j) {
                // Coordinates are compared exactly, without a tolerance: a branch that smoothing
                // moved by the slightest amount away from the long line would no longer count.
                // Each end counts at most once for each other line.
                meeting += j != i && std::any_of(vertices[j].begin(), vertices[j].end(), [&](const Point& p) {
                               return p.x == end.x && p.y == end.y;
                           });
            }
        }
    }
    // One for each branch, at the end where it leaves the long line. The branches' far ends and
    // both ends of the long line touch nothing.
    EXPECT_EQ(meeting, 2);
}

// Thinning wears a thick line's ends down; the stroke reaches back to within a pixel or two of
// where the black ends.
TEST(SingleStrokes, ThickLinesKeepTheirLength) {
    const struct {
        const char* name;
        Bitmap outLine;
        double length; // of the black's middle line, end to end
    } cases[] = {
        {"a bar 7 thick", OutLineWhere(60, 20, [](double x, double y) { return x > 5 && x < 55 && y > 6 && y < 13; }), 50},
        {"a slanted band 6 thick", OutLineWhere(70, 60, [](double x, double y) {
             // Coordinates along and across the band, measured from (10, 10). Since 0.8² + 0.6² =
             // 1, both are in pixels, so the band is 50 long and 6 thick.
             const double along = (x - 10) * 0.8 + (y - 10) * 0.6, across = -(x - 10) * 0.6 + (y - 10) * 0.8;
             return along > 0 && along < 50 && across > 0 && across < 6;
         }), 50},
    };
    for (const auto& c : cases) {
        const VectorDrawing drawing = TraceSingleStrokes(c.outLine);
        ASSERT_EQ(drawing.groups.size(), 1u) << c.name;
        // Four pixels may be missing in all, two at each end: a bar of 50 must give a stroke of at
        // least 46.
        EXPECT_GE(testing::TotalPathLength(drawing), c.length - 4) << c.name;
    }
}

// Every 8-connected piece of black is drawn, by a dot or a stroke: each pattern of 3 × 3 and
// 4 × 4 pixels, alone in a white margin.
TEST(SingleStrokes, DrawEverySmallPiece) {
    for (const int side : {3, 4}) {
        // Two white pixels on each side, so no pattern touches the border of the picture.
        const int size = side + 4;
        // Each bit of pattern is one pixel, bit 0 the top left one and then row by row: 511
        // patterns for 3 × 3 and 65535 for 4 × 4. The empty pattern 0 is left out, as it has
        // nothing to draw.
        for (uint32_t pattern = 1; pattern < (1u << (side * side)); ++pattern) {
            Bitmap outLine(size, size);
            std::vector<std::pair<int, int>> black;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const bool on = x >= 2 && y >= 2 && x < 2 + side && y < 2 + side &&
                                    (pattern >> ((y - 2) * side + (x - 2)) & 1);
                    std::fill_n(outLine.ScanLine(y) + 3 * x, 3, on ? 0 : 255);
                    if (on) {
                        black.push_back({x, y});
                    }
                }
            }
            // Just the starts and segment ends, not the points between them, so a piece counts as
            // drawn when one of these lies near it.
            std::vector<Point> drawn;
            for (const PathGroup& group : TraceSingleStrokes(outLine).groups) {
                drawn.push_back(group[0].start);
                for (const PathSegment& segment : group[0].segments) {
                    drawn.push_back(segment.end);
                }
            }
            // Each piece (a flood over the black pixels) has a drawn point within a pixel.
            std::vector<bool> seen(black.size(), false);
            for (std::size_t first = 0; first < black.size(); ++first) {
                if (seen[first]) {
                    continue;
                }
                std::vector<std::size_t> piece{first};
                seen[first] = true;
                // piece is both the result and the queue: it grows while it is walked, so the loop
                // goes by index, as push_back may move the elements and invalidate iterators.
                for (std::size_t next = 0; next < piece.size(); ++next) {
                    for (std::size_t other = 0; other < black.size(); ++other) {
                        // At most one step in each direction, diagonals included, which makes the
                        // pieces 8-connected.
                        if (!seen[other] && std::abs(black[other].first - black[piece[next]].first) <= 1 &&
                            std::abs(black[other].second - black[piece[next]].second) <= 1) {
                            seen[other] = true;
                            piece.push_back(other);
                        }
                    }
                }
                const bool reached = std::any_of(piece.begin(), piece.end(), [&](std::size_t b) {
                    return std::any_of(drawn.begin(), drawn.end(), [&](const Point& p) {
                        // Drawn points are in picture coordinates, where pixel (x, y) has its
                        // centre at (x + 0.5, y + 0.5).
                        return std::hypot(p.x - (black[b].first + 0.5), p.y - (black[b].second + 0.5)) <= 1;
                    });
                });
                // An assertion that ends the test, so that a broken tracer reports its first
                // pattern and not thousands.
                ASSERT_TRUE(reached) << side << " × " << side << " pattern " << pattern;
            }
        }
    }
}

// The pen goes from each line to the nearest start of one not drawn yet: rows of short dashes
// drawn left to right, then right to left, travel little between them.
TEST(SingleStrokes, ThePenTravelsLittleBetweenLines) {
    std::vector<std::string> rows(20, std::string(40, '.'));
    // Five rows (2, 6, 10, 14, 18) of five dashes starting at columns 1, 9, 17, 25 and 33 make the
    // 25 lines expected below. A dash covers columns 1 to 5 and the next begins at 9, so the pen
    // moves 4 from centre to centre.
    for (int row = 2; row < 20; row += 4) {
        for (int dash = 1; dash < 40; dash += 8) {
            rows[static_cast<std::size_t>(row)].replace(static_cast<std::size_t>(dash), 5, "#####");
        }
    }
    const VectorDrawing drawing = TraceSingleStrokes(OutLineFromRows(rows));
    ASSERT_EQ(drawing.groups.size(), 25u);
    double travel = 0;
    for (std::size_t i = 1; i < drawing.groups.size(); ++i) {
        // From the last point of one line to the start of the next. It relies on no line being a
        // dot, as back() on an empty list is undefined; dashes five pixels long have segments.
        travel += testing::Distance(drawing.groups[i - 1][0].segments.back().end, drawing.groups[i][0].start);
    }
    // 20 gaps of 4 within the rows and 4 steps of 4 between them, against 1000 and more in an
    // order by rows that always starts at the left.
    EXPECT_LE(travel, 24 * 4 + 1e-9);
}

// A sheet, a picture size in pixels and the placement expected for them.
struct FitCase {
    const char* name;
    Paper paper;
    int32_t width, height;
    PageFit fit;
};

class FitOnPaperCases : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOnPaperCases, FitsTurnsAndCentresAsPrinting) {
    const FitCase& c = GetParam();
    // The expected values are worked out by hand in the cases below. Lengths may differ by 0.002
    // mm, but the scale is held much tighter, because its error is multiplied by the number of
    // pixels across the page.
    const PageFit fit = FitOnPaper(c.paper, c.width, c.height);
    EXPECT_EQ(fit.turned, c.fit.turned);
    EXPECT_NEAR(fit.leftMm, c.fit.leftMm, 0.002);
    EXPECT_NEAR(fit.topMm, c.fit.topMm, 0.002);
    EXPECT_NEAR(fit.widthMm, c.fit.widthMm, 0.002);
    EXPECT_NEAR(fit.heightMm, c.fit.heightMm, 0.002);
    EXPECT_NEAR(fit.mmPerPixel, c.fit.mmPerPixel, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Papers, FitOnPaperCases,
    ::testing::Values(
        // 200 × 100 on A4 upright with 10 mm margins: turned, 190 wide and 277 high inside; the
        // height (200 px) limits: 277 / 200 mm a pixel, 138.5 mm across, centred.
        FitCase{"LyingOnUpright", {210, 297, 10, 10, 10, 10}, 200, 100,
                {210, 297, true, 10 + (190 - 138.5) / 2, 10, 138.5, 277, 277.0 / 200}},
        // 100 × 300 upright on A4 upright, margins 5/15 left/right: the width limits? 180/100
        // = 1.8 against 277/300: the height limits, 92.333 mm across.
        FitCase{"UprightOnUpright", {210, 297, 5, 10, 15, 10}, 100, 300,
                {210, 297, false, 5 + (190 - 277.0 / 3) / 2, 10, 277.0 / 3, 277, 277.0 / 300}},
        // Square counts as lying: on a lying page it stays, height limits.
        FitCase{"SquareOnLying", {297, 210, 0, 0, 0, 0}, 50, 50,
                {297, 210, false, (297 - 210) / 2.0, 0, 210, 210, 210.0 / 50}},
        // Wide strip on a lying page: the width limits, centred down the page.
        FitCase{"StripOnLying", {297, 210, 0, 0, 0, 0}, 400, 40,
                {297, 210, false, 0, (210 - 29.7) / 2, 297, 29.7, 297.0 / 400}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs a writer against a stream in memory and returns what it wrote. A writer that reports
// failure fails the test, but the bytes written so far are still returned.
std::string WrittenBy(const std::function<bool(std::FILE*)>& write) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    EXPECT_TRUE(write(file));
    // open_memstream sets buffer and size for good only when the stream is flushed or closed, so
    // this must come before they are read. The buffer then belongs to the caller, hence the free
    // below.
    std::fclose(file);
    // Built with the size, as a PDF's compressed streams may contain zero bytes.
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

Mask MaskOfImage(const QImage& image, int32_t width, int32_t height) {
    Mask mask(static_cast<std::size_t>(width) * height, 0);
    // A rendered page may come out a pixel larger or smaller than the OutLine, so the loops stop
    // at the smaller size. What the image lacks stays white, and a null image, whose height is 0,
    // gives a mask without black.
    for (int32_t y = 0; y < height && y < image.height(); ++y) {
        for (int32_t x = 0; x < width && x < image.width(); ++x) {
            mask[y * width + x] = qGray(image.pixel(x, y)) < 128;
        }
    }
    return mask;
}

Mask RenderSvg(const std::string& svg, int32_t width, int32_t height) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    EXPECT_TRUE(renderer.isValid());
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined contents, so the background is painted first.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    // Painting must be finished before the pixels are read.
    painter.end();
    return MaskOfImage(image, width, height);
}

// Renders the first page through poppler at 72 dots an inch (the tests' pages are one point a
// pixel), without smoothing.
QImage RenderPdf(const std::string& pdf, int dotsPerInch = 72) {
    // Removed with its files on return, after the QImage has been loaded from the file into
    // memory.
    testing::TempDir folder;
    const std::string path = folder.File("drawing.pdf");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(pdf.data(), 1, pdf.size(), file);
    std::fclose(file);
    // With -gray the result is a .pgm, and with -singlefile it carries no page number, which gives
    // the page.pgm read below. The quotes keep a folder name with spaces in one piece for the
    // shell.
    const std::string command = "pdftoppm -r " + std::to_string(dotsPerInch) +
                                " -gray -aa no -aaVector no -singlefile '" + path + "' '" +
                                folder.File("page") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return QImage(QString::fromStdString(folder.File("page.pgm")));
}

// A sheet exactly the OutLine's size at one point a pixel, without margins.
Paper PointPerPixel(const Bitmap& outLine) {
    // A point is 1/72 inch and an inch 25.4 mm, so 360 pixels make a sheet 127 mm wide, which
    // renders to 360 pixels again at 72 dots an inch.
    return {outLine.Width() * 25.4 / 72, outLine.Height() * 25.4 / 72, 0, 0, 0, 0};
}

std::size_t SegmentCount(const VectorDrawing& drawing) {
    std::size_t count = 0;
    for (const PathGroup& group : drawing.groups) {
        for (const VectorPath& path : group) {
            count += path.segments.size();
        }
    }
    return count;
}

TEST(Outlines, AreSmoothAndKeepThinLinesWhole) {
    const double pi = std::acos(-1.0);
    const struct {
        const char* name;
        Bitmap outLine;
        // The lone line counts its two long sides, 160, and leaves out its two ends of 1 each,
        // well within the 5 per cent allowed.
        double length;             // of the shape's true outline, in pixels
        std::size_t mostSegments;  // a staircase traced corner by corner has far more
    } cases[] = {
        {"a disc", OutLineWhere(64, 64, [](double x, double y) { return std::hypot(x - 32, y - 32) < 24; }),
         2 * pi * 24, 12},
        {"a ring", OutLineWhere(64, 64, [](double x, double y) {
             const double r = std::hypot(x - 32, y - 32);
             return r < 24 && r > 14;
         }),
         2 * pi * (24 + 14), 24},
        {"a slanted bar", OutLineWhere(80, 60, [](double x, double y) {
             const double along = (x - 10) * 0.8 + (y - 10) * 0.6, across = -(x - 10) * 0.6 + (y - 10) * 0.8;
             return along > 0 && along < 60 && across > 0 && across < 8;
         }),
         2 * (60 + 8), 12},
        {"a lone line one pixel thin", OutLineWhere(100, 20, [](double x, double y) {
             return y > 10 && y < 11 && x > 10 && x < 90;
         }),
         2 * 80, 12},
    };
    for (const auto& c : cases) {
        const VectorDrawing drawing = TraceOutlines(c.outLine);
        // The length alone tells a smooth outline from a staircase: following the pixel edges
        // round the disc measures 4 × 48 = 192, while the circle measures 150.8 and may be off by
        // 7.5.
        EXPECT_NEAR(testing::TotalPathLength(drawing), c.length, 0.05 * c.length) << c.name;
        EXPECT_LE(SegmentCount(drawing), c.mostSegments) << c.name;
        const Mask black = BlackMask(c.outLine);
        const Mask rendered = RenderSvg(
            WrittenBy([&](std::FILE* f) {
                return WriteSvg(f, drawing, FitOnPaper(PointPerPixel(c.outLine), c.outLine.Width(), c.outLine.Height()), 0);
            }),
            c.outLine.Width(), c.outLine.Height());
        // Compared both ways round, because one direction alone would let through a drawing that
        // is too fat, and the other one that has gaps.
        EXPECT_GE(ShareWithinOnePixel(black, rendered, c.outLine.Width(), c.outLine.Height()), 0.97) << c.name;
        EXPECT_GE(ShareWithinOnePixel(rendered, black, c.outLine.Width(), c.outLine.Height()), 0.97) << c.name;
    }
}

enum class Format { Svg, Pdf };

Mask Rendered(const VectorDrawing& drawing, const Bitmap& outLine, Format format) {
    // One output pixel for each OutLine pixel in either format, so the masks can be compared index
    // by index.
    const PageFit fit = FitOnPaper(PointPerPixel(outLine), outLine.Width(), outLine.Height());
    if (format == Format::Svg) {
        return RenderSvg(WrittenBy([&](std::FILE* f) { return WriteSvg(f, drawing, fit, 0); }),
                         outLine.Width(), outLine.Height());
    }
    const QImage page =
        RenderPdf(WrittenBy([&](std::FILE* f) { return WritePdf(f, drawing, fit, 0); }));
    // The test goes on after a failure here; a null page then gives an all-white mask.
    EXPECT_FALSE(page.isNull());
    return MaskOfImage(page, outLine.Width(), outLine.Height());
}

class VectorFidelity : public ::testing::TestWithParam<Format> {
  protected:
    static const Bitmap& OutLine() {
        // Made at first use and shared by the tests of both formats, which must therefore leave it
        // unchanged.
        static const Bitmap outLine = testing::CoffeeTableOutLine(360, 270);
        return outLine;
    }
};

TEST_P(VectorFidelity, OutlinesCoverTheOutLineAndNothingElse) {
    const Bitmap& outLine = OutLine();
    const Mask black = BlackMask(outLine);
    const Mask rendered = Rendered(TraceOutlines(outLine), outLine, GetParam());
    const int32_t w = outLine.Width(), h = outLine.Height();
    EXPECT_GE(ShareWithinOnePixel(black, rendered, w, h), 0.97);
    EXPECT_GE(ShareWithinOnePixel(rendered, black, w, h), 0.97);
}

TEST_P(VectorFidelity, SingleStrokesFollowTheMiddleLinesOnce) {
    const Bitmap& outLine = OutLine();
    const int32_t w = outLine.Width(), h = outLine.Height();
    Mask middle = BlackMask(outLine);
    // Before the thinning, as thinning keeps a hole open and would leave a loop round it that the
    // strokes do not have.
    FillSmallHoles(middle, w, h, 4); // a pen draws no loop round those
    ThinToMiddleLines(middle, w, h);
    const VectorDrawing strokes = TraceSingleStrokes(outLine);
    const Mask rendered = Rendered(strokes, outLine, GetParam());
    EXPECT_GE(ShareWithinOnePixel(rendered, BlackMask(outLine), w, h), 0.97);
    EXPECT_GE(ShareWithinOnePixel(middle, rendered, w, h), 0.97);
    const double middlePixels = std::count(middle.begin(), middle.end(), 1);
    // A step to a diagonal neighbour is 1.41 long, so a line drawn once measures at most about
    // 1.41 for each pixel of its middle line. Lines drawn twice would come to 2 or more.
    EXPECT_LE(testing::TotalPathLength(strokes), 1.5 * middlePixels);
    EXPECT_GE(testing::TotalPathLength(strokes), 0.6 * middlePixels); // nothing left out
}

INSTANTIATE_TEST_SUITE_P(Formats, VectorFidelity, ::testing::Values(Format::Svg, Format::Pdf),
                         [](const auto& info) { return info.param == Format::Svg ? "Svg" : "Pdf"; });

// A coordinate as the vector files write it: rounded to the decimals, formatted as a double,
// its trailing zeros (and a bare point) left out, and never "-0".
std::string PlainlyFormatted(double value, int decimals) {
    const double unit = std::pow(10.0, decimals);
    // Rounded before formatting, because the two treat halves differently: 0.125 to 2 decimals
    // becomes 0.13 here, while to_chars alone would go to the even digit and write 0.12.
    value = std::round(value * unit) / unit;
    // True for -0.0 as well, so the assignment drops the sign: -0.004 to 2 decimals rounds to -0
    // and is written as "0".
    if (value == 0) {
        value = 0;
    }
    // Fixed notation writes out each digit: the largest double has 309 before the point, and with
    // a sign, the point and 5 decimals that is 316 characters.
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
    std::string number(digits, end);
    // Zeros are stripped only after a point, or 100 to 0 decimals would become 1. With a point,
    // 12.50 becomes 12.5, and 3.00 becomes "3." and then "3".
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') {
            number.pop_back();
        }
    }
    return number;
}

TEST(VectorText, NumbersAreWrittenAsFormattingTheRoundedValueWrites) {
    std::mt19937_64 random(7);
    // Cases picked by hand: both zeros, small values that round to zero, halves, values beyond a
    // 64-bit integer (-7.3e20, 1e300) and one that is no number.
    std::vector<double> values{0, -0.0, 0.5, -0.5, 0.004, -0.004, 0.005, -0.005, 0.125, 1e-9, 9.995, 12.5, -3,
                               123456.789, -98765.4321, 999999999.999, 1e14 + 0.25, 5e15, -7.3e20, 1e300, NAN};
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 20000; ++i) {
        // Scales from 10^-3 to 10^8, so that small and large numbers come up equally often.
        values.push_back(unit(random) * std::pow(10.0, static_cast<double>(random() % 12) - 3));
    }
    for (int i = 0; i < 2000; ++i) { // halves and near halves of the last decimal
        // Multiples of 0.005 from -5000 up to just under 5000; the odd ones lie halfway between
        // two numbers of 2 decimals. The cast comes before the subtraction because the generator's
        // values are unsigned and would wrap round below zero.
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000) - 1000000) / 200.0);
    }
    for (const double value : values) {
        for (int decimals = 0; decimals <= 5; ++decimals) {
            // Starts with a letter to show that the number is added after the existing text and
            // does not replace it.
            std::string written = "x";
            AppendNumber(written, value, decimals);
            ASSERT_EQ(written, "x" + PlainlyFormatted(value, decimals)) << value << " to " << decimals << " decimals";
        }
    }
}

TEST(SvgFile, IsXmlOnThePixelGridWithThePhysicalSize) {
    const Bitmap outLine = OutLineFromRows({"........", ".######.", ".#....#.", "........"});
    const PageFit fit = FitOnPaper({210, 297, 10, 10, 10, 10}, outLine.Width(), outLine.Height());
    for (double weight : {0.0, 0.5}) {
        const std::string svg = WrittenBy(
            [&](std::FILE* f) { return WriteSvg(f, TraceSingleStrokes(outLine), fit, weight); });
        QXmlStreamReader xml(QByteArray::fromStdString(svg));
        QString viewBox, width, height, strokeWidth;
        while (!xml.atEnd()) {
            // readNext moves on to the next token here, once a round; the else branch looks at
            // that same token again.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"svg") {
                viewBox = xml.attributes().value("viewBox").toString();
                width = xml.attributes().value("width").toString();
                height = xml.attributes().value("height").toString();
            } else if (xml.isStartElement() && xml.name() == u"g") {
                strokeWidth = xml.attributes().value("stroke-width").toString();
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        // The drawing keeps its pixel coordinates and is not turned inside the file; the placement
        // on paper shows only in the width and height below.
        EXPECT_EQ(viewBox, "0 0 8 4");
        // 8 × 4 lying on an upright sheet turns: 277 mm for 8 pixels.
        EXPECT_EQ(width, "277mm");
        EXPECT_EQ(height, "138.5mm");
        // Stroke widths are in pixels of the viewBox: weight 0 gives a line one pixel wide, and
        // 0.5 mm at 277 / 8 = 34.625 mm a pixel gives 0.01444, rounded to 0.014.
        EXPECT_EQ(strokeWidth.toDouble(), weight == 0 ? 1.0 : std::round(0.5 / (277.0 / 8) * 1000) / 1000);
    }
}

TEST(PdfFile, IsOnePageLaidOutAsPrinting) {
    // A lying OutLine with its only line along the top: on an upright A4 sheet it turns counter-
    // clockwise, so the line runs down the left side of the placed picture.
    std::vector<std::string> rows(50, std::string(100, '.'));
    rows[0] = std::string(100, '#');
    const Bitmap outLine = OutLineFromRows(rows);
    const PageFit fit = FitOnPaper({210, 297, 10, 10, 10, 10}, 100, 50);
    ASSERT_TRUE(fit.turned);
    const std::string pdf = WrittenBy(
        [&](std::FILE* f) { return WritePdf(f, TraceOutlines(outLine), fit, 0.0); });
    const QImage page = RenderPdf(pdf, 36); // half a point a pixel: 105 × 148.5 mm → 298 × 421
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 298, 1);
    EXPECT_NEAR(page.height(), 421, 1);
    // An inverted box that the first black pixel sets right. On a blank page it stays inverted and
    // the checks below fail.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    const double dotsPerMm = 36 / 25.4;
    // The picture is 138.5 mm wide, so it starts at 35.75 mm, or 50.7 dots. Turned the other way,
    // the line would lie at its right side, from about 243 dots on.
    EXPECT_NEAR(left, fit.leftMm * dotsPerMm, 1.5);
    EXPECT_NEAR(top, fit.topMm * dotsPerMm, 1.5);
    EXPECT_NEAR(bottom, (fit.topMm + fit.heightMm) * dotsPerMm, 1.5);
    // A picture pixel is 2.77 mm, or 3.9 dots, and the limit is 4.9, so a line two pixels wide
    // would fail.
    EXPECT_LT(right - left, fit.widthMm * dotsPerMm / 40); // one pixel wide of 50
}

// The page content streams of a PDF, inflated.
std::string PdfContent(const std::string& pdf) {
    std::string content;
    // Joins each deflated stream in the file, in order, and begins each search one character after
    // the last match so that it moves on.
    for (std::size_t at = pdf.find("FlateDecode"); at != std::string::npos; at = pdf.find("FlateDecode", at + 1)) {
        const std::size_t start = pdf.find("\nstream\n", at);
        const std::size_t end = pdf.find("\nendstream", start);
        if (start == std::string::npos || end == std::string::npos) {
            break;
        }
        z_stream zs{};
        inflateInit(&zs);
        // The marker "\nstream\n" is 8 characters long, so the data starts 8 after it. The cast is
        // needed because next_in is not const by default; inflate only reads from it.
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + start + 8));
        zs.avail_in = static_cast<uInt>(end - start - 8);
        char buffer[65536];
        int status = Z_OK;
        // Z_OK means there is more to come. The end of the stream and any error both give another
        // status, so broken data ends the loop too.
        while (status == Z_OK) {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            status = inflate(&zs, Z_NO_FLUSH);
            // Adds the part of the buffer that this call filled; avail_out is what was left over.
            content.append(buffer, sizeof buffer - zs.avail_out);
        }
        inflateEnd(&zs);
    }
    return content;
}

TEST(PdfFile, NeverWritesANegativeLineWidth) {
    // A small OutLine on A4: one pixel measures more than the line weight asked for.
    const Bitmap outLine = OutLineFromRows({"........", ".####...", ".#..#...", ".####...", "........"});
    const PageFit fit = FitOnPaper({210, 297, 10, 10, 10, 10}, 8, 5);
    // Each weight is far below the 277 / 8 = 34.6 mm that one pixel measures here, so taking a
    // pixel's width off the weight would go below zero.
    for (const double weightMm : {0.0, 0.25, 2.0}) {
        const std::string content = PdfContent(WrittenBy(
            [&](std::FILE* f) { return WritePdf(f, TraceOutlines(outLine), fit, weightMm); }));
        // " w" at the end of a line is the PDF operator that sets the line width, with its number
        // in front. The first one in the content is checked.
        const std::size_t width = content.find(" w\n");
        ASSERT_NE(width, std::string::npos) << weightMm;
        // Goes back to the space before the number. If there is none, npos + 1 wraps to 0 and the
        // number starts the content.
        const std::size_t number = content.rfind(' ', width - 1) + 1;
        EXPECT_GE(std::stod(content.substr(number, width - number)), 0.0) << weightMm << ": " << content.substr(0, 200);
    }
}

} // namespace
} // namespace dravolin
