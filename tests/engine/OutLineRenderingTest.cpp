/*
 * Runs DrawOutLine, RemoveSpecks and ComputeAutoOutLine on tiny pictures written as rows of
 * characters. Groups, colours or black pixels go in as strings, and BlackPixels turns the
 * resulting bitmap back into rows with '#' for black, to be compared with the expected ones. The
 * expected pictures rely on a new Bitmap being white, and pixel arrays are indexed row by row, as
 * y * width + x.
 */
#include "TestImages.h"
#include "ThreadPools.h"
#include "segment/AutoOutLine.h"
#include "segment/OutLineRendering.h"
#include "segment/SpeckRemoval.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dravolin {
namespace {

using testing::BlackPixels;
using testing::PixelsWithGroups;

struct RenderingExample {
    const char* name;
    std::vector<std::string> groups;
    std::vector<std::string> black;
};

class RenderingExamples : public ::testing::TestWithParam<RenderingExample> {};

// On one thread, and in strips on 1, 2, 3 and 7 (strips of one row; more threads than rows).
TEST_P(RenderingExamples, PaintsTheBordersSeenFromAboveAndLeft) {
    const RenderingExample& example = GetParam();
    std::vector<RichPixel> pixels = PixelsWithGroups(example.groups);
    for (int threads : {0, 1, 2, 3, 7}) {
        // A new bitmap for each thread count: DrawOutLine leaves black pixels black, so a reused
        // one would hide a pixel that this run failed to paint.
        Bitmap outLine(static_cast<int32_t>(example.groups[0].size()),
                       static_cast<int32_t>(example.groups.size()));

        DrawOutLine(pixels, outLine, threads == 0 ? nullptr : &testing::PoolOf(threads));

        EXPECT_EQ(BlackPixels(outLine), example.black) << threads << " threads";
    }
}

// A pixel turns black when its left, upper-left, upper or upper-right neighbour is in another
// group. At the vertical border column 3 differs from its left and column 2 from its upper right,
// hence two wide; at the horizontal one only row 2 has other groups above it. The frame stays
// white, so a picture two pixels wide has nothing to paint.
INSTANTIATE_TEST_SUITE_P(
    Examples, RenderingExamples,
    ::testing::Values(
        RenderingExample{"VerticalBorderIsTwoWide",
                         {"000111", "000111", "000111", "000111", "000111"},
                         {"......", "..##..", "..##..", "..##..", "......"}},
        RenderingExample{"HorizontalBorderIsOneWide",
                         {"00000", "00000", "11111", "11111", "11111"},
                         {".....", ".....", ".###.", ".....", "....."}},
        RenderingExample{"Square",
                         {"00000000", "00000000", "00111100", "00111100", "00111100", "00111100",
                          "00000000", "00000000"},
                         {"........", "........", "..#####.", ".##..##.", ".##..##.", ".##..##.",
                          ".######.", "........"}},
        // Each of these pixels differs from one earlier neighbour only.
        RenderingExample{"OnlyTheUpperLeftDiffers", {"1000", "0000", "0000"}, {"....", ".#..", "...."}},
        RenderingExample{"OnlyTheUpperRightDiffers", {"0001", "0000", "0000"}, {"....", "..#.", "...."}},
        RenderingExample{"ThreeByThreeOnlyCentre", {"000", "010", "000"}, {"...", ".#.", "..."}},
        RenderingExample{"TooNarrow", {"01", "10", "01"}, {"..", "..", ".."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutLineRendering, HandEditsOverruleTheGroupsExceptOnTheFrame) {
    // One group everywhere except a border between columns 2 and 3.
    std::vector<RichPixel> pixels =
        PixelsWithGroups({"000111", "000111", "000111", "000111", "000111"});
    // The index is row * 6 + column, so this is row 1, column 2. Row 1 then keeps only column 3 of
    // its two border pixels.
    pixels[1 * 6 + 2].editState = esErased; // on the border: stays white
    pixels[3 * 6 + 1].editState = esDrawn;  // inside a group: black
    pixels[0 * 6 + 0].editState = esDrawn;  // on the frame: never painted
    // The opposite corner, so that the last row and column are tested as frame too.
    pixels[4 * 6 + 5].editState = esDrawn;
    Bitmap outLine(6, 5);

    DrawOutLine(pixels, outLine);

    EXPECT_EQ(BlackPixels(outLine),
              (std::vector<std::string>{"......", "...#..", "..##..", ".###..", "......"}));
}

TEST(OutLineRendering, NeverWhitensWhatIsAlreadyBlack) {
    std::vector<RichPixel> pixels = PixelsWithGroups({"000", "000", "000"});
    Bitmap outLine(3, 3);
    // A pixel takes three bytes, so byte 3 starts column 1. With one group there is no border to
    // paint, and what is black afterwards was black before.
    outLine.ScanLine(1)[3] = 0; // the centre's blue byte: counts as black
    outLine.ScanLine(0)[0] = 0;

    DrawOutLine(pixels, outLine);

    EXPECT_EQ(BlackPixels(outLine), (std::vector<std::string>{"#..", ".#.", "..."}));
}

// An OutLine drawn from rows: '#' black, 'D' black and hand-drawn, '.' white.
struct Sheet {
    std::vector<RichPixel> pixels;
    Bitmap outLine;
};

// The width comes from the first row, so all rows must have the same length. All three bytes of a
// black pixel are cleared, as the speck test accepts no byte other than 0 or 255.
Sheet SheetOf(const std::vector<std::string>& rows) {
    Sheet sheet{std::vector<RichPixel>(rows.size() * rows[0].size()),
                Bitmap(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()))};
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] != '.') {
                std::memset(sheet.outLine.ScanLine(static_cast<int32_t>(y)) + 3 * x, 0, 3);
            }
            if (rows[y][x] == 'D') {
                sheet.pixels[y * rows[y].size() + x].editState = esDrawn;
            }
        }
    }
    return sheet;
}

struct SpeckCase {
    const char* name;
    // A piece of exactly this size stays: the three-pixel piece survives 3 and goes at 4. Zero
    // removes nothing.
    int32_t smallest;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

class SpeckRemovalCases : public ::testing::TestWithParam<SpeckCase> {};

TEST_P(SpeckRemovalCases, RemovesOnlyPiecesBelowTheSizeWithoutHandDrawnPixels) {
    Sheet sheet = SheetOf(GetParam().before);
    // Copied before the call, so that a change to any record shows afterwards.
    const std::vector<RichPixel> states = sheet.pixels;

    RemoveSpecks(sheet.pixels, sheet.outLine, GetParam().smallest);

    EXPECT_EQ(BlackPixels(sheet.outLine), GetParam().after);
    EXPECT_EQ(sheet.pixels, states); // edit states untouched
    // Looks at all three bytes of each pixel, so one that was whitened only in part fails here
    // even if it no longer counts as black.
    for (int32_t y = 0; y < sheet.outLine.Height(); ++y) {
        for (int32_t x = 0; x < 3 * sheet.outLine.Width(); ++x) {
            const uint8_t byte = sheet.outLine.ScanLine(y)[x];
            ASSERT_TRUE(byte == 0 || byte == 255) << "only black and white remain";
        }
    }
}

// A piece of three pixels and one of four, apart.
const std::vector<std::string> kThreeAndFour = {"##....", "#.....", "......", "...##.", "...##."};

// The diagonal case has four pixels and a limit of 4, so it survives only if corners connect;
// joined by sides alone it would be four pieces of one pixel. In the last case the pixel at row 1
// touches the hand-drawn one by a corner and stays, while the one at row 2 is two columns further
// on and goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeckRemovalCases,
    ::testing::Values(
        SpeckCase{"OffKeepsEverything", 0, kThreeAndFour, kThreeAndFour},
        SpeckCase{"BelowThree", 3, kThreeAndFour, kThreeAndFour},
        SpeckCase{"BelowFour", 4, kThreeAndFour, {"......", "......", "......", "...##.", "...##."}},
        SpeckCase{"BelowFive", 5, kThreeAndFour, {"......", "......", "......", "......", "......"}},
        SpeckCase{"DiagonalPixelsAreOnePiece", 4, {"#...", ".#..", "..#.", "...#"}, {"#...", ".#..", "..#.", "...#"}},
        SpeckCase{"AHandDrawnPixelKeepsItsPiece", 9, {"#D..", "....", "..##"}, {"##..", "....", "...."}},
        SpeckCase{"TouchingAHandDrawnPixelDiagonally", 9, {"D...", ".#..", "...#"}, {"#...", ".#..", "...."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoOutLine, WhitensCreatesAndPaintsFromFreshGroups) {
    std::vector<RichPixel> pixels =
        testing::PixelsFromRows({"AAAAA", "AAAAA", "BBBBB", "BBBBB", "BBBBB"},
                                {{0, 0, 0}, {255, 255, 255}});
    BitmapSlot outLine;

    // The slot starts empty, so this call has to create the bitmap as well. The result is the
    // number of groups: at 469 the two colours stay apart.
    EXPECT_EQ(ComputeAutoOutLine(pixels, 5, 5, 469, outLine), 2);
    // Ends the test if no bitmap was made, before the next line dereferences the slot.
    ASSERT_TRUE(outLine);
    EXPECT_EQ(BlackPixels(*outLine),
              (std::vector<std::string>{".....", ".....", ".###.", ".....", "....."}));

    // A threshold above the distance joins everything,
    // and the stale border must be gone.
    EXPECT_EQ(ComputeAutoOutLine(pixels, 5, 5, kLargestColorDistance + 1, outLine), 1);
    // DrawOutLine does not whiten, so row 2 can only be blank here if the second call cleared the
    // old picture before painting.
    EXPECT_EQ(BlackPixels(*outLine), std::vector<std::string>(5, "....."));
}

} // namespace
} // namespace dravolin
