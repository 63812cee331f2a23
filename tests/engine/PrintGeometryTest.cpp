#include "io/PrintGeometry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dravolin {
namespace {

struct PlacementCase {
    const char* name;
    int32_t pageWidth, pageHeight, outLineWidth, outLineHeight;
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

} // namespace
} // namespace dravolin
