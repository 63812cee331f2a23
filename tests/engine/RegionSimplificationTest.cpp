// Simplified regions: counts, smallest sizes, and regions a person can colour.

#include "TestImages.h"
#include "ThreadPools.h"
#include "regions/RegionSimplification.h"
#include "segment/OutLineRendering.h"
#include "segment/PixelRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace dravolin {
namespace {

// A width × height picture of `columns` × `rows` flat patches, each its own colour, with a
// little noise so that no two pixels of a patch are quite alike.
std::vector<RichPixel> Patches(int32_t width, int32_t height, int32_t columns, int32_t rows) {
    std::vector<RichPixel> pixels(static_cast<std::size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t patch = (y * rows / height) * columns + x * columns / width;
            RichPixel& p = pixels[static_cast<std::size_t>(y) * width + x];
            const int noise = (x * 7 + y * 13) % 5;
            p.red = static_cast<uint8_t>((patch * 97) % 200 + noise);
            p.green = static_cast<uint8_t>((patch * 57) % 200 + noise);
            p.blue = static_cast<uint8_t>((patch * 31) % 200 + noise);
        }
    }
    return pixels;
}

// A grey picture whose value at (x, y) is value(x, y).
template <class Value>
std::vector<RichPixel> Grey(int32_t width, int32_t height, Value value) {
    std::vector<RichPixel> pixels(static_cast<std::size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            RichPixel& p = pixels[static_cast<std::size_t>(y) * width + x];
            p.red = p.green = p.blue = static_cast<uint8_t>(value(x, y));
        }
    }
    return pixels;
}

std::vector<int64_t> Sizes(std::span<const RichPixel> pixels, int32_t count) {
    std::vector<int64_t> sizes(static_cast<std::size_t>(count), 0);
    for (const RichPixel& p : pixels) {
        ++sizes.at(static_cast<std::size_t>(p.group));
    }
    return sizes;
}

// How many white 4-connected areas of the drawn OutLine (inside its frame) each region holds,
// and whether an area ever spans two regions.
struct Areas {
    std::map<int32_t, int> perRegion;
    bool leaks = false;
};
Areas WhiteAreas(std::span<const RichPixel> pixels, int32_t width, int32_t height) {
    Bitmap outLine(width, height);
    DrawOutLine(pixels, outLine);
    std::vector<int32_t> seen(pixels.size(), -1);
    Areas areas;
    int32_t next = 0;
    for (int32_t y = 1; y + 1 < height; ++y) {
        for (int32_t x = 1; x + 1 < width; ++x) {
            const auto start = static_cast<std::size_t>(y) * width + x;
            if (outLine.ScanLine(y)[3 * x] == 0 || seen[start] >= 0) {
                continue;
            }
            const int32_t region = pixels[start].group;
            ++areas.perRegion[region];
            std::vector<std::size_t> stack{start};
            seen[start] = next;
            while (!stack.empty()) {
                const std::size_t p = stack.back();
                stack.pop_back();
                areas.leaks = areas.leaks || pixels[p].group != region;
                const int32_t px = static_cast<int32_t>(p % width), py = static_cast<int32_t>(p / width);
                const int32_t around[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
                for (const auto& [nx, ny] : around) {
                    const auto q = static_cast<std::size_t>(ny) * width + nx;
                    if (nx >= 1 && ny >= 1 && nx + 1 < width && ny + 1 < height && seen[q] < 0 &&
                        outLine.ScanLine(ny)[3 * nx] != 0) {
                        seen[q] = next;
                        stack.push_back(q);
                    }
                }
            }
            ++next;
        }
    }
    return areas;
}

TEST(RegionSimplification, MergesTheMostAlikeNeighboursFirst) {
    // Four patches: the two on the left nearly alike, the two on the right far apart.
    const int32_t width = 64, height = 32;
    std::vector<RichPixel> pixels = Grey(width, height, [](int32_t x, int32_t) {
        const int q = x / 16;
        return q == 0 ? 100 : q == 1 ? 112 : q == 2 ? 200 : 20;
    });
    const int32_t count = SimplifyRegions(pixels, width, height, 50, {3, 0});
    ASSERT_EQ(count, 3);
    const auto at = [&](int32_t x) { return pixels[static_cast<std::size_t>(10) * width + x].group; };
    EXPECT_EQ(at(5), at(20));   // the two alike ones are one
    EXPECT_NE(at(20), at(40));
    EXPECT_NE(at(40), at(60));
    EXPECT_EQ(at(5), 0);        // numbered by first pixel
}

TEST(RegionSimplification, ABandUnderAnAreaOfMillionsOfPixelsStaysApart) {
    // Over seven million white pixels, then black: the colour sums of so large a region, squared,
    // pass 64 bits, which once made the black join the white.
    const int32_t width = 2800, height = 2640, band = 2600;
    std::vector<RichPixel> pixels = Grey(width, height, [&](int32_t, int32_t y) { return y < band ? 255 : 0; });
    ASSERT_EQ(SimplifyRegions(pixels, width, height, 900, {2, 0}), 2);
    EXPECT_NE(pixels.front().group, pixels.back().group);
}

TEST(RegionSimplification, HonoursTheCountAndTheSmallestSize) {
    const int32_t width = 192, height = 128;
    const struct {
        const char* name;
        SimplifyOptions options;
        int32_t least, most;
    } cases[] = {
        {"a count", {16, 0}, 15, 17}, // within a tenth
        {"a smallest size", {0, 1000}, 2, 24},
        {"both", {40, 700}, 2, 35},
    };
    for (const auto& c : cases) {
        std::vector<RichPixel> pixels = Patches(width, height, 8, 6); // 48 patches of 24 × 21
        const int32_t count = SimplifyRegions(pixels, width, height, 900, c.options);
        EXPECT_GE(count, c.least) << c.name;
        EXPECT_LE(count, c.most) << c.name;
        for (const int64_t size : Sizes(pixels, count)) {
            EXPECT_GE(size, c.options.smallestRegion) << c.name;
        }
        const Areas areas = WhiteAreas(pixels, width, height);
        EXPECT_FALSE(areas.leaks) << c.name;
        for (int32_t r = 0; r < count; ++r) {
            EXPECT_EQ(areas.perRegion.count(r) ? areas.perRegion.at(r) : 0, 1) << c.name << ": region " << r;
        }
    }
}

TEST(RegionSimplification, AThinStripCannotBeColouredAndIsMerged) {
    // A one-pixel line of its own colour across a flat picture: the drawing makes it all black.
    const int32_t width = 40, height = 30;
    std::vector<RichPixel> pixels =
        Grey(width, height, [](int32_t x, int32_t y) { return y == 15 ? 0 : (x < 20 ? 250 : 120); });
    const int32_t count = SimplifyRegions(pixels, width, height, 100, {3, 0});
    const Areas areas = WhiteAreas(pixels, width, height);
    EXPECT_EQ(count, static_cast<int32_t>(areas.perRegion.size()));
    for (int32_t r = 0; r < count; ++r) {
        EXPECT_EQ(areas.perRegion.count(r) ? areas.perRegion.at(r) : 0, 1) << "region " << r;
    }
}

TEST(RegionSimplification, ARegionPinchedByANeckBecomesTwoThatStayApart) {
    // Two dark 10 × 10 squares joined by a bridge one pixel wide, which the drawing paints black:
    // one region would have two places to colour.
    const int32_t width = 40, height = 24;
    std::vector<RichPixel> pixels = Grey(width, height, [](int32_t x, int32_t y) {
        const bool square = y >= 7 && y < 17 && ((x >= 6 && x < 16) || (x >= 22 && x < 32));
        const bool bridge = y == 11 && x >= 16 && x < 22;
        return square || bridge ? 40 : 220;
    });
    const int32_t count = SimplifyRegions(pixels, width, height, 100, {0, 50});
    EXPECT_EQ(count, 3);
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<std::size_t>(y) * width + x].group; };
    EXPECT_NE(at(10, 12), at(27, 12));
    EXPECT_NE(at(10, 12), at(1, 1));
    const Areas areas = WhiteAreas(pixels, width, height);
    EXPECT_FALSE(areas.leaks);
    for (int32_t r = 0; r < count; ++r) {
        EXPECT_EQ(areas.perRegion.count(r) ? areas.perRegion.at(r) : 0, 1) << "region " << r;
    }
}

TEST(RegionSimplification, GivesTheSameRegionsOnAnyNumberOfThreads) {
    using testing::Texture;
    // The second picture is tall enough to grow its fine regions in strips.
    for (const auto& [width, height] : {std::pair{301, 207}, std::pair{16, 4200}}) {
    for (const Texture texture : {Texture::PhotoLike, Texture::Gradient, Texture::Noise}) {
        for (const SimplifyOptions options : {SimplifyOptions{40, 0}, SimplifyOptions{0, 300}}) {
            const std::vector<RichPixel> picture = testing::MakePixels(texture, width, height, 7);
            std::vector<RichPixel> alone = picture;
            const int32_t count = SimplifyRegions(alone, width, height, 900, options);
            for (const int threads : {2, 3}) {
                std::vector<RichPixel> shared = picture;
                EXPECT_EQ(SimplifyRegions(shared, width, height, 900, options, &testing::PoolOf(threads)), count);
                EXPECT_EQ(testing::GroupsOf(shared), testing::GroupsOf(alone)) << threads << " threads";
            }
        }
    }
    }
}

TEST(RegionSimplification, RegionsGrownInStripsAreJoinedAcrossTheCuts) {
    // Two flat halves, left and right, tall enough to grow in strips: two regions, each the
    // whole height, however many strips the rows were grown in.
    const int32_t width = 24, height = 6200;
    for (const int threads : {1, 2}) {
        std::vector<RichPixel> pixels = Patches(width, height, 2, 1);
        EXPECT_EQ(SimplifyRegions(pixels, width, height, 900, {0, 0}, &testing::PoolOf(threads)), 2) << threads;
        const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<std::size_t>(y) * width + x].group; };
        EXPECT_EQ(at(0, 0), at(0, height - 1)) << threads;
        EXPECT_EQ(at(width - 1, 0), at(width - 1, height - 1)) << threads;
        EXPECT_NE(at(0, 0), at(width - 1, 0)) << threads;
    }
}

// A live change of the count or the size starts from the fine regions kept from the last one:
// the regions are those a fresh start gives, also where a larger count needs finer ones.
TEST(RegionSimplification, KeptFineRegionsGiveWhatAFreshStartGives) {
    const int32_t width = 301, height = 207;
    using testing::Texture;
    for (const Texture texture : {Texture::PhotoLike, Texture::Gradient}) {
        const std::vector<RichPixel> picture = testing::MakePixels(texture, width, height, 11);
        FineRegions kept;
        // Fewer regions, more, and fewer again than any before (the merges made for a count are
        // replayed for a larger one).
        for (const SimplifyOptions options : {SimplifyOptions{40, 0}, SimplifyOptions{2000, 0}, SimplifyOptions{40, 0},
                                              SimplifyOptions{60, 0}, SimplifyOptions{30, 0}, SimplifyOptions{45, 0},
                                              SimplifyOptions{0, 300}, SimplifyOptions{12, 500}}) {
            std::vector<RichPixel> fresh = picture;
            std::vector<RichPixel> reused = picture;
            const int32_t count = SimplifyRegions(fresh, width, height, 900, options);
            EXPECT_EQ(SimplifyRegions(reused, width, height, 900, options, &testing::PoolOf(2), &kept), count);
            EXPECT_EQ(testing::GroupsOf(reused), testing::GroupsOf(fresh))
                << options.regionCount << " regions, " << options.smallestRegion << " pixels";
        }
    }
}

TEST(RegionSimplification, TheSensitivityAsksForMoreRegionsAsItRises) {
    EXPECT_EQ(RegionCountForSensitivity(50), 320);
    EXPECT_EQ(RegionCountForSensitivity(10), 20);
    EXPECT_EQ(RegionCountForSensitivity(70), 1280);
    EXPECT_LT(RegionCountForSensitivity(49), RegionCountForSensitivity(50));
}

} // namespace
} // namespace dravolin
