/*
 * Covers the pixel data and the steps that turn an image into groups: pixels are copied into
 * records, the largest colour distance between neighbours is measured, a sensitivity turns that
 * distance into a join threshold, GrowRegions numbers the groups, and PixGroupTable lists their
 * members. The tests share no state, so each can run alone.
 */
#include "TestImages.h"
#include "io/Bitmap.h"
#include "segment/JoinThreshold.h"
#include "segment/PixGroupTable.h"
#include "segment/PixelRecords.h"
#include "segment/RegionGrowing.h"
#include "segment/ThreadPool.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dravolin {
namespace {

using testing::MakePixels;
using testing::Texture;

// The group takes the first four bytes, low byte first, then come the edit state (esAuto is 1),
// blue 30 = 0x1E, green 20 = 0x14 and red 10 = 0x0A.
TEST(RichPixel, IsStoredAsEightLittleEndianBytes) {
    RichPixel pixel;
    pixel.group = 5;
    pixel.editState = esAuto;
    pixel.red = 10;
    pixel.green = 20;
    pixel.blue = 30;
    uint8_t bytes[8];
    std::memcpy(bytes, &pixel, sizeof bytes);

    const uint8_t expected[8] = {0x05, 0x00, 0x00, 0x00, 0x01, 0x1E, 0x14, 0x0A};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 8));
}

// Rows of 3, 6, 9, 12 and 15 pixel bytes need strides of 4, 8, 12, 12 and 16: the three checks
// together allow only the smallest multiple of four that holds the row.
TEST(Bitmap, RowsAreFourByteAlignedAndStartWhite) {
    for (int32_t width : {1, 2, 3, 4, 5}) {
        Bitmap bitmap(width, 2);
        EXPECT_EQ(bitmap.Stride() % 4, 0u);
        EXPECT_GE(bitmap.Stride(), 3u * width);
        EXPECT_LT(bitmap.Stride(), 3u * width + 4);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t i = 0; i < 3 * width; ++i) {
                EXPECT_EQ(bitmap.ScanLine(y)[i], 255);
            }
        }
    }
}

TEST(Bitmap, ResizeKeepsTheSharedTopLeftAndWhitensTheRest) {
    Bitmap bitmap(3, 3);
    for (int32_t y = 0; y < 3; ++y) {
        std::memset(bitmap.ScanLine(y), 0, 9);
    }

    // Wider and shorter at once. The old rows had 9 pixel bytes and 3 of padding, so byte 9, once
    // padding, must now be white.
    bitmap.Resize(5, 2);

    EXPECT_EQ(testing::BlackPixels(bitmap), std::vector<std::string>(2, "###.."));
    EXPECT_EQ(bitmap.ScanLine(1)[8], 0);
    EXPECT_EQ(bitmap.ScanLine(1)[9], 255);
}

TEST(MakeWhiteBitmap, CreatesOrWhitensAtTheRequestedSize) {
    BitmapSlot slot;
    MakeWhiteBitmap(slot, 4, 3);
    ASSERT_TRUE(slot);
    EXPECT_EQ(*slot, Bitmap(4, 3));

    // Width 4 repeats the current size, 5 and 7 change it; the slot is blackened at its previous
    // size first, so a pixel left over would show.
    for (int32_t width : {4, 5, 7}) {
        for (int32_t y = 0; y < slot->Height(); ++y) {
            std::memset(slot->ScanLine(y), 0, 3 * slot->Width()); // black, last column included
        }
        MakeWhiteBitmap(slot, width, 3);
        EXPECT_EQ(*slot, Bitmap(width, 3));
    }
}

TEST(PixelRecords, CopyToRecordsAndBackKeepsEveryPixel) {
    const std::vector<RichPixel> source = MakePixels(Texture::Noise, 5, 3, 9);
    const Bitmap image = testing::BitmapFromPixels(source, 5, 3);
    std::vector<RichPixel> pixels(15);
    pixels[4].group = 3;
    pixels[4].editState = esDrawn;

    CopyImageToPixels(image, pixels);
    Bitmap copy(5, 3);
    CopyPixelsToImage(pixels, copy);

    EXPECT_EQ(copy, image);
    EXPECT_EQ(pixels[4].group, 3);
    EXPECT_EQ(pixels[4].editState, esDrawn);
    // The round trip alone would also pass if both copies swapped blue and red. Pixel 7 lies in
    // the second row, behind the first row's padding byte.
    EXPECT_EQ(pixels[7].blue, source[7].blue);
    EXPECT_EQ(pixels[7].red, source[7].red);
}

TEST(PixelRecords, ResetsTouchOnlyTheirOwnField) {
    std::vector<RichPixel> pixels = MakePixels(Texture::Noise, 4, 4, 2);
    GrowRegions(pixels, 4, 4, 1000);
    pixels[5].editState = esDrawn;
    pixels[6].editState = esErased;
    const std::vector<RichPixel> grown = pixels;

    ResetGroups(pixels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(pixels[i].group, kNoGroup);
        EXPECT_EQ(pixels[i].editState, grown[i].editState);
        EXPECT_EQ(pixels[i].green, grown[i].green);
    }
    ResetEditStates(pixels);
    for (const RichPixel& pixel : pixels) {
        EXPECT_EQ(pixel.editState, esAuto);
    }
}

TEST(MaxColorDistance, MeasuresEveryTouchingPairOnce) {
    // Distances are sums of squared channel differences: A–C is 10² = 100, A–D is 3² = 9, C–D is
    // 109 and A–B is 3 × 255² = 195075.
    const std::vector<testing::Rgb> palette = {{0, 0, 0}, {255, 255, 255}, {10, 0, 0}, {0, 3, 0}};
    struct Case {
        std::vector<std::string> rows;
        int32_t expected;
    };
    const Case cases[] = {
        {{"AB"}, kLargestColorDistance},
        {{"A"}, 0},
        {{"AAA", "AAA"}, 0},
        {{"AAC", "CAA"}, 100},        // diagonal and side by side
        {{"CA", "AD"}, 109},          // only the diagonal pair C–D (100 + 9) is the largest
        {{"AAC", "ADA"}, 109},        // only the inner up-right pair D–C; the edge pair A–C is 100
        {{"A", "D", "A"}, 9},         // a column
        {{"AC", "AA", "AD"}, 100},
        // Cut into strips of two rows by three threads: the largest pair lies across a cut.
        {{"AAA", "AAC", "ADA", "AAA", "AAA", "AAA"}, 109},
        {{"AAA", "AAA", "AAA", "AAA", "AAA", "AAB"}, kLargestColorDistance},
    };
    ThreadPool pool(3);
    for (const Case& c : cases) {
        const std::vector<RichPixel> pixels = testing::PixelsFromRows(c.rows, palette);
        // Runs with and without a pool must agree. The cast gives the list one element type, which
        // nullptr and &pool alone would not.
        for (ThreadPool* threads : {static_cast<ThreadPool*>(nullptr), &pool}) {
            EXPECT_EQ(MeasureMaxColorDistance(pixels, static_cast<int32_t>(c.rows[0].size()),
                                              static_cast<int32_t>(c.rows.size()), threads),
                      c.expected)
                << c.rows.size() << " rows";
        }
    }
}

struct ThresholdCase {
    int32_t sensitivity;
    int32_t largest;
    int32_t threshold;
};

class JoinThresholdTable : public ::testing::TestWithParam<ThresholdCase> {};

// The table agrees with largest^((100 − sensitivity) / 99), rounded down: 1 keeps the largest
// distance, 100 gives 1, and 45 with 195075 gives 868.96, hence 868.
TEST_P(JoinThresholdTable, FollowsThePowerRule) {
    const ThresholdCase& c = GetParam();
    EXPECT_EQ(ComputeJoinThreshold(c.sensitivity, c.largest), c.threshold);
}

INSTANTIATE_TEST_SUITE_P(
    Values, JoinThresholdTable,
    ::testing::Values(ThresholdCase{1, 195075, 195075}, ThresholdCase{45, 195075, 868},
                      ThresholdCase{50, 195075, 469}, ThresholdCase{60, 195075, 137},
                      ThresholdCase{75, 195075, 21}, ThresholdCase{90, 195075, 3},
                      ThresholdCase{94, 195075, 2}, ThresholdCase{95, 195075, 1},
                      ThresholdCase{100, 195075, 1}, ThresholdCase{1, 900, 900},
                      ThresholdCase{45, 900, 43}, ThresholdCase{50, 900, 31},
                      ThresholdCase{60, 900, 15}, ThresholdCase{75, 900, 5},
                      ThresholdCase{90, 900, 1}, ThresholdCase{100, 900, 1}));

TEST(Sensitivity, IsClampedIntoOneToHundred) {
    EXPECT_EQ(ClampSensitivity(0), 1);
    EXPECT_EQ(ClampSensitivity(-5), 1);
    EXPECT_EQ(ClampSensitivity(7), 7);
    EXPECT_EQ(ClampSensitivity(250), 100);
    // The low 32 bits of 2^40 are zero, so a value narrowed to 32 bits would clamp to 1 instead.
    EXPECT_EQ(ClampSensitivity(int64_t{1} << 40), 100);
}

TEST(PixGroupTable, ListsEachGroupsMembersInPixelOrder) {
    std::vector<RichPixel> pixels = testing::PixelsFromRows(
        {"ABAC", "AAAC"}, {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}});
    // GrowRegions writes the group numbers into pixels; its result goes on to the table. Groups
    // are numbered by their first pixel in row order, and pixels 0 and 2 are joined only through
    // the lower row.
    const PixGroupTable table(pixels, GrowRegions(pixels, 4, 2, 469));

    ASSERT_EQ(table.Count(), 3);
    const auto members = [&](int32_t g) {
        return std::vector<int32_t>(table[g].richPixelIndices.begin(),
                                    table[g].richPixelIndices.end());
    };
    EXPECT_EQ(members(0), (std::vector<int32_t>{0, 2, 4, 5, 6}));
    EXPECT_EQ(members(1), (std::vector<int32_t>{1}));
    EXPECT_EQ(members(2), (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(table[2].pixelCount, 2);
    EXPECT_EQ(PixGroupTable().Count(), 0);
}

} // namespace
} // namespace dravolin
