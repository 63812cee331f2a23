#include "LiteralRegionGrowing.h"
#include "TestImages.h"
#include "ThreadPools.h"
#include "segment/JoinThreshold.h"
#include "segment/OutLineRendering.h"
#include "segment/PixGroupTable.h"
#include "segment/RegionGrowing.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <algorithm>
#include <array>
#include <tuple>

namespace dravolin {
namespace {

using testing::GroupsOf;
using testing::MakePixels;
using testing::PixelsFromRows;
using testing::Texture;

const std::vector<testing::Rgb> kDistinct = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}};
constexpr int32_t kThreshold = 469;

struct GrowingExample {
    const char* name;
    std::vector<std::string> colours;
    std::vector<int32_t> groups;
    int32_t groupCount;
};

class GrowingExamples : public ::testing::TestWithParam<GrowingExample> {};

TEST_P(GrowingExamples, GivesTheGroupsOfTheMergingAlgorithm) {
    const GrowingExample& example = GetParam();
    std::vector<RichPixel> pixels = PixelsFromRows(example.colours, kDistinct);
    const auto width = static_cast<int32_t>(example.colours[0].size());
    const auto height = static_cast<int32_t>(example.colours.size());

    EXPECT_EQ(GrowRegions(pixels, width, height, kThreshold), example.groupCount);
    EXPECT_EQ(GroupsOf(pixels), example.groups);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GrowingExamples,
    ::testing::Values(
        // The upper-right A is merged into group 0 at the lower row, so C moves from 3 to 2.
        GrowingExample{"Renumbering", {"ABAC", "AAAC"}, {0, 1, 0, 2, 0, 0, 0, 2}, 3},
        GrowingExample{"SeparateCorners", {"AAB", "BAA"}, {0, 0, 1, 2, 0, 0}, 3},
        GrowingExample{"Diagonals", {"AB", "BA"}, {0, 1, 1, 0}, 2},
        GrowingExample{"SinglePixel", {"A"}, {0}, 1},
        GrowingExample{"OneColour", {"AAA", "AAA"}, {0, 0, 0, 0, 0, 0}, 1},
        GrowingExample{"Column", {"A", "B", "B", "A"}, {0, 1, 1, 2}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionGrowing, ADistanceEqualToTheThresholdDoesNotJoin) {
    std::vector<RichPixel> pixels = PixelsFromRows({"AB"}, {{10, 10, 10}, {13, 14, 10}});
    const int32_t distance = ColorDistance(pixels[0], pixels[1]); // 9 + 16 = 25

    EXPECT_EQ(GrowRegions(pixels, 2, 1, distance), 2);
    EXPECT_EQ(GrowRegions(pixels, 2, 1, distance + 1), 1);
}

// The same between inner pixels and their upper neighbours, where the row tests run in 16 bits
// while the threshold allows: distances on either side of 65535 and the largest there is.
TEST(RegionGrowing, TheThresholdHoldsExactlyForInnerPixelsAtAnyDistance) {
    // Every pixel of the 4 x 3 picture is colour A but one inner pixel, B; its distance from A
    // decides whether it joins them.
    // Blue, green, red of B: distances 65534 and 65537 (no three squares make 65535 or 65536),
    // 65025, the largest, and a small one; each also at a small threshold and the largest tested
    // in 16 bits.
    const std::vector<std::array<uint8_t, 3>> others = {
        {213, 142, 1}, {213, 142, 2}, {0, 0, 255}, {255, 255, 255}, {3, 0, 0}};
    for (const auto& [blue, green, red] : others) {
        std::vector<RichPixel> pixels = PixelsFromRows({"AAAA", "AABA", "AAAA"}, {{0, 0, 0}, {0, 0, 0}});
        pixels[6].blue = blue;
        pixels[6].green = green;
        pixels[6].red = red;
        const int32_t distance = ColorDistance(pixels[5], pixels[6]);
        for (const int32_t threshold : {distance - 1, distance, distance + 1, 10, 0xFFFF}) {
            std::vector<RichPixel> grown = pixels;
            EXPECT_EQ(GrowRegions(grown, 4, 3, threshold), threshold > distance ? 1 : 2)
                << "distance " << distance << ", threshold " << threshold;
        }
    }
}

TEST(RegionGrowing, KeepsColoursAndEditStatesAndRepeatsItself) {
    std::vector<RichPixel> pixels = MakePixels(Texture::FewColours, 9, 7, 3);
    pixels[10].editState = esDrawn;
    pixels[20].editState = esErased;
    std::vector<RichPixel> before = pixels;

    GrowRegions(pixels, 9, 7, kThreshold);
    const std::vector<int32_t> first = GroupsOf(pixels);
    GrowRegions(pixels, 9, 7, kThreshold);

    EXPECT_EQ(GroupsOf(pixels), first);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        before[i].group = pixels[i].group;
    }
    EXPECT_EQ(pixels, before);
}

using testing::PoolOf;

TEST(RegionGrowingInStrips, JoinsGroupsAcrossEveryStripBorder) {
    // A column of one colour that runs through every strip, a diagonal that crosses the borders
    // only corner to corner, and noise between them.
    const int32_t width = 9, height = 14;
    std::vector<RichPixel> pixels = MakePixels(Texture::Noise, width, height, 5);
    for (int32_t y = 0; y < height; ++y) {
        pixels[y * width + 1].red = pixels[y * width + 1].green = pixels[y * width + 1].blue = 0;
        RichPixel& diagonal = pixels[y * width + 2 + (y % 7)];
        diagonal.red = diagonal.green = 0;
        diagonal.blue = 255;
    }
    for (const int threads : {2, 3, 7, 16}) {
        std::vector<RichPixel> expected = pixels;
        oracle::LiteralRegionGrowing literal(expected, width, 40);
        const int32_t expectedCount = literal.Run();
        std::vector<RichPixel> grown = pixels;
        EXPECT_EQ(GrowRegions(grown, width, height, 40, &PoolOf(threads)), expectedCount) << threads;
        EXPECT_EQ(GroupsOf(grown), GroupsOf(expected)) << threads;
        EXPECT_EQ(grown[1].group, grown[(height - 1) * width + 1].group); // the column is one group
    }
}

// A bitmap whose every byte is some leftover.
Bitmap Scribbled(int32_t width, int32_t height) {
    Bitmap bitmap(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width * 3; ++x) {
            bitmap.ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
        }
    }
    return bitmap;
}

TEST(RegionGrowingInStrips, DrawsTheOutLineAsDrawingAfterwardsWould) {
    // Rows drawn while they are numbered, and the rows that wait for the strips above (groups
    // that run through every strip, hand edits), on any number of threads.
    for (const Texture texture : {Texture::Noise, Texture::Gradient, Texture::FewColours, Texture::PhotoLike}) {
        for (const auto& [width, height, seed] : {std::tuple{37, 23, 7u}, std::tuple{5, 40, 7u}, std::tuple{64, 3, 7u},
                                                  std::tuple{40, 40, 1u}, std::tuple{40, 40, 2u}, std::tuple{40, 40, 3u}}) {
            std::vector<RichPixel> pixels = MakePixels(texture, width, height, seed);
            for (std::size_t i = 0; i < pixels.size(); i += 5) {
                pixels[i].editState = i % 3 == 0 ? esDrawn : esErased;
            }
            for (const int32_t sensitivity : {30, 70, 95}) {
                const int32_t threshold = ComputeJoinThreshold(sensitivity, kLargestColorDistance);
                std::vector<RichPixel> expected = pixels;
                const int32_t expectedCount = GrowRegions(expected, width, height, threshold);
                Bitmap expectedOutLine(width, height);
                DrawOutLine(expected, expectedOutLine);
                for (const int threads : {0, 1, 2, 3, 7}) {
                    std::vector<RichPixel> grown = pixels;
                    Bitmap outLine = Scribbled(width, height); // every pixel is written
                    EXPECT_EQ(GrowRegions(grown, width, height, threshold,
                                          threads == 0 ? nullptr : &PoolOf(threads), &outLine),
                              expectedCount);
                    EXPECT_EQ(grown, expected) << threads << " threads";
                    EXPECT_EQ(outLine, expectedOutLine)
                        << threads << " threads, sensitivity " << sensitivity << ", " << width << " x " << height;
                }
            }
        }
    }
}

// Texture, width, height, sensitivity.
using OracleCase = std::tuple<Texture, int32_t, int32_t, int32_t>;

class AgainstTheLiteralAlgorithm : public ::testing::TestWithParam<OracleCase> {};

TEST_P(AgainstTheLiteralAlgorithm, GivesTheSameGroupsNumbersAndMembers) {
    const auto [texture, width, height, sensitivity] = GetParam();
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        std::vector<RichPixel> pixels = MakePixels(texture, width, height, seed);
        std::vector<RichPixel> expected = pixels;
        const int32_t threshold = ComputeJoinThreshold(sensitivity, kLargestColorDistance);

        const std::vector<RichPixel> colours = pixels;
        const int32_t count = GrowRegions(pixels, width, height, threshold);
        const PixGroupTable table(pixels, count);
        oracle::LiteralRegionGrowing literal(expected, width, threshold);
        const int32_t expectedCount = literal.Run();

        ASSERT_EQ(count, expectedCount) << "seed " << seed;
        ASSERT_EQ(GroupsOf(pixels), GroupsOf(expected)) << "seed " << seed;
        // The same on any number of threads: strips of one row, more threads than rows.
        for (const int threads : {1, 2, 3, 7}) {
            std::vector<RichPixel> inStrips = colours;
            ASSERT_EQ(GrowRegions(inStrips, width, height, threshold, &PoolOf(threads)), expectedCount)
                << threads << " threads, seed " << seed;
            ASSERT_EQ(GroupsOf(inStrips), GroupsOf(expected)) << threads << " threads, seed " << seed;
        }
        for (int32_t g = 0; g < count; ++g) {
            const oracle::LiteralGroup& group = literal.Group(g);
            std::vector<int32_t> members(group.richPixelIndices.get(),
                                         group.richPixelIndices.get() + group.pixelCount);
            std::sort(members.begin(), members.end());
            const PixGroup grown = table[g];
            ASSERT_EQ(std::vector<int32_t>(grown.richPixelIndices.begin(),
                                           grown.richPixelIndices.end()),
                      members)
                << "group " << g << ", seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RandomImages, AgainstTheLiteralAlgorithm,
    ::testing::Combine(::testing::Values(Texture::Noise, Texture::Gradient, Texture::FewColours,
                                         Texture::PhotoLike),
                       ::testing::Values(1, 2, 17, 64), ::testing::Values(1, 3, 41),
                       ::testing::Values(1, 30, 50, 75, 100)));

INSTANTIATE_TEST_SUITE_P(
    LongStrips, AgainstTheLiteralAlgorithm,
    ::testing::Combine(::testing::Values(Texture::Noise, Texture::FewColours, Texture::PhotoLike),
                       ::testing::Values(1, 500), ::testing::Values(1, 500),
                       ::testing::Values(40, 60, 90)));

} // namespace
} // namespace dravolin
