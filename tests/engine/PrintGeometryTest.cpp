/*
 * Checks the arithmetic that puts a drawing on paper, with numbers small enough to follow by hand.
 * A drawing is fitted and centred on a page, turned if need be, or spread over overlapping poster
 * sheets, where the whole poster is placed as PlaceOnPage would place it. Line thickening is
 * tested in two steps, from millimetres to a radius and from the radius to pixels.
 */
#include "TestImages.h"
#include "io/LineWeight.h"
#include "io/PosterGeometry.h"
#include "io/PrintGeometry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dravolin {
namespace {

struct PlacementCase {
    // Becomes part of the test's name, so googletest needs it unique and free of spaces and
    // punctuation.
    const char* name;
    int32_t pageWidth, pageHeight, outLineWidth, outLineHeight;
    // Lists the turned flag, left, top, width and height, in that order.
    PrintPlacement expected;
};

class PrintPlacementCases : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PrintPlacementCases, FitsCentresAndTurnsWhereTheShapesDiffer) {
    const PlacementCase& c = GetParam();
    const PrintPlacement p = PlaceOnPage(c.pageWidth, c.pageHeight, c.outLineWidth, c.outLineHeight);
    EXPECT_EQ(p, c.expected);
    // Inside the printable area, touching two opposite edges.
    EXPECT_GE(p.left, 0);
    EXPECT_GE(p.top, 0);
    EXPECT_LE(p.left + p.width, c.pageWidth);
    EXPECT_LE(p.top + p.height, c.pageHeight);
    EXPECT_TRUE((p.left == 0 && p.width == c.pageWidth) || (p.top == 0 && p.height == c.pageHeight));
}

// A drawing is turned when exactly one of page and drawing is upright, and a square counts as
// lying, so it turns on an upright page only. Turned, 64 × 48 becomes 48 × 64, fills the 480 width
// at 640 high, and (660 − 640) / 2 leaves 10 above. Sizes round down, so Tiny gets height 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintPlacementCases,
    ::testing::Values(
        PlacementCase{"LyingOnUpright", 480, 660, 64, 48, {true, 0, 10, 480, 640}},
        PlacementCase{"UprightOnLying", 660, 480, 48, 64, {true, 10, 0, 640, 480}},
        PlacementCase{"UprightOnUpright", 480, 660, 48, 64, {false, 0, 10, 480, 640}},
        PlacementCase{"LyingOnLying", 660, 480, 64, 48, {false, 10, 0, 640, 480}},
        PlacementCase{"SquareOnUpright", 480, 660, 50, 50, {true, 0, 90, 480, 480}},
        PlacementCase{"SquareOnLying", 660, 480, 50, 50, {false, 90, 0, 480, 480}},
        PlacementCase{"SquareOnSquare", 500, 500, 50, 50, {false, 0, 0, 500, 500}},
        PlacementCase{"UprightOnSquare", 500, 500, 40, 50, {true, 0, 50, 500, 400}},
        PlacementCase{"LyingOnSquare", 500, 500, 50, 40, {false, 0, 50, 500, 400}},
        PlacementCase{"EqualRatios", 400, 600, 20, 30, {false, 0, 0, 400, 600}},
        PlacementCase{"Tiny", 1, 1, 3000, 2000, {false, 0, 0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintGeometry, TurnsAQuarterCounterClockwise) {
    Bitmap bitmap(3, 2); // pixel (x, y) carries x + 10 × y in its blue byte
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            bitmap.ScanLine(y)[3 * x] = static_cast<uint8_t>(x + 10 * y);
        }
    }
    // Pixel (x, y) must land at (y, 2 − x): value 12 from (2, 1) moves to (1, 0), which starts at
    // byte 3 of row 0.
    const Bitmap turned = TurnCounterClockwise(bitmap);
    ASSERT_EQ(turned.Width(), 2);
    ASSERT_EQ(turned.Height(), 3);
    // The top row becomes the left column, read from the bottom up.
    EXPECT_EQ(turned.ScanLine(2)[0], 0);
    EXPECT_EQ(turned.ScanLine(1)[0], 1);
    EXPECT_EQ(turned.ScanLine(0)[0], 2);
    EXPECT_EQ(turned.ScanLine(2)[3], 10); // the left column becomes the bottom row
    EXPECT_EQ(turned.ScanLine(0)[3], 12);
}

TEST(PosterGeometry, SheetsStepByThePageLessTheOverlap) {
    const PosterLayout one = LayOutPoster(500, 700, 1, 1, 40, 1000, 1400);
    EXPECT_EQ(one.width, 500);
    EXPECT_EQ(one.height, 700);
    EXPECT_EQ(one.sheets, (std::vector<PosterSheet>{{0, 0, 0, 0}}));
    EXPECT_EQ(one.placement, PlaceOnPage(500, 700, 1000, 1400));

    // Two rows of three sheets: the steps are 500 − 40 = 460 across and 700 − 40 = 660 down.
    // Sheets are listed row by row, so index 3 begins the second row.
    const PosterLayout poster = LayOutPoster(500, 700, 2, 3, 40, 1380, 1360);
    EXPECT_EQ(poster.width, 3 * 500 - 2 * 40);
    EXPECT_EQ(poster.height, 2 * 700 - 40);
    EXPECT_EQ(poster.placement, PlaceOnPage(1420, 1360, 1380, 1360)); // lying: not turned
    ASSERT_EQ(poster.sheets.size(), 6u);
    EXPECT_EQ(poster.sheets[1], (PosterSheet{0, 1, 460, 0}));
    EXPECT_EQ(poster.sheets[5], (PosterSheet{1, 2, 920, 660}));
    // Neighbours share their overlap: the right cross of one is the left cross of the next.
    EXPECT_EQ(poster.markInset, 20);
    EXPECT_EQ(poster.sheets[0].left + 500 - poster.markInset, poster.sheets[1].left + poster.markInset);
    EXPECT_EQ(poster.sheets[0].top + 700 - poster.markInset, poster.sheets[3].top + poster.markInset);
}

TEST(LineWeight, ThickensEachBlackPixelToASquare) {
    // The radii fit half the weight in pixels, rounded down: 2 / 0.03 / 2 = 33.3 gives 33, and
    // 0.25 / 0.5 / 2 gives 0, which leaves lines as drawn.
    const struct {
        double weightMm, pixelMm;
        int32_t radius;
    } radii[] = {{0, 0.1, 0}, {0.5, 0.1, 2}, {0.25, 0.1, 1}, {1, 0.5, 1}, {0.25, 0.5, 0}, {2, 0.03, 33}};
    for (const auto& r : radii) {
        EXPECT_EQ(ThickeningRadius(r.weightMm, r.pixelMm), r.radius) << r.weightMm << " mm, " << r.pixelMm;
    }

    Bitmap dot(9, 7);
    std::memset(dot.ScanLine(3) + 3 * 4, 0, 3);
    std::memset(dot.ScanLine(0) + 3 * 0, 0, 3); // at the corner: clipped to the picture
    EXPECT_EQ(testing::BlackCount(ThickenLines(dot, 0)), 2);
    const Bitmap thick = ThickenLines(dot, 2);
    EXPECT_EQ(testing::BlackCount(thick), 25 + 9 - 2); // the two squares share (2, 1) and (2, 2)
    // The square around (4, 3) spans columns 2 to 6 and rows 1 to 5: two of its corners must be
    // black, the pixels just below and right of it white.
    EXPECT_EQ(thick.ScanLine(1)[3 * 6], 0);
    EXPECT_EQ(thick.ScanLine(5)[3 * 2], 0);
    EXPECT_EQ(thick.ScanLine(6)[3 * 4], 255);
    EXPECT_EQ(thick.ScanLine(3)[3 * 7], 255);
}

} // namespace
} // namespace dravolin
