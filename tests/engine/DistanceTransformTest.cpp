// The farthest pixel of each region, against every pixel measured to every edge pixel.

#include "regions/DistanceTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <vector>

namespace dravolin {
namespace {

// Regions of random blobs: a coarse random grid, each cell's region spilling a few pixels into
// its neighbours, so that regions come as wide areas, thin arms and single pixels.
std::vector<int32_t> RandomRegions(int32_t width, int32_t height, int32_t count, unsigned seed) {
    // The generator gives the same numbers on every platform for a given seed, and taking
    // remainders directly keeps it so; the standard distributions may differ between libraries. An
    // added or moved call to random changes all pictures after it.
    std::mt19937 random(seed);
    std::vector<int32_t> regions(static_cast<std::size_t>(width) * height);
    const int32_t cell = 1 + static_cast<int32_t>(random() % 12);
    // One column and one row more than the plain quotient, for the part of a cell at the right and
    // bottom: 53 pixels in cells of 12 need 53 / 12 + 1 = 5 columns.
    std::vector<int32_t> cells(static_cast<std::size_t>((width / cell + 1) * (height / cell + 1)));
    for (int32_t& c : cells) {
        // With a count of 7 the remainder is 0 to 7, so the values run from −1 to 6.
        c = static_cast<int32_t>(random() % static_cast<unsigned>(count + 1)) - 1; // −1: no region
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t jitter = static_cast<int32_t>(random() % 3);
            // The jitter of 0 to 2 lets a cell reach up to two pixels into the one on its left. At
            // the right border it could point past the last column: with cells of 1 and a width of
            // 10, x = 9 and jitter 2 give 11, and the limit brings it back to 10.
            const int32_t cx = std::min((x + jitter) / cell, width / cell), cy = y / cell;
            regions[static_cast<std::size_t>(y) * width + x] = cells[static_cast<std::size_t>(cy * (width / cell + 1) + cx)];
        }
    }
    return regions;
}

// The slow reference: it collects the edge pixels of the box, measures each region pixel to all of
// them, and keeps the pixel whose nearest edge is farthest away. A region without pixels in the
// box keeps the default entry.
std::vector<FarthestPixel> Measured(const std::vector<int32_t>& regions, int32_t width,
                                    int32_t left, int32_t top, int32_t boxWidth, int32_t boxHeight, int32_t count) {
    const auto regionOf = [&](int32_t x, int32_t y) { return regions[static_cast<std::size_t>(y) * width + x]; };
    const auto edge = [&](int32_t x, int32_t y) {
        const int32_t r = regionOf(x, y);
        const auto other = [&](int32_t nx, int32_t ny) {
            // The box is tested first, so regionOf is not asked for a pixel outside it, which
            // could lie outside the picture too. A neighbour beyond the box counts as another
            // region even where the region goes on there.
            return nx < left || ny < top || nx >= left + boxWidth || ny >= top + boxHeight || regionOf(nx, ny) != r;
        };
        // Pixels of no region are edges as well, and diagonal neighbours do not count.
        return r < 0 || other(x - 1, y) || other(x + 1, y) || other(x, y - 1) || other(x, y + 1);
    };
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int32_t y = top; y < top + boxHeight; ++y) {
        for (int32_t x = left; x < left + boxWidth; ++x) {
            if (edge(x, y)) {
                edges.emplace_back(x, y);
            }
        }
    }
    std::vector<FarthestPixel> farthest(static_cast<std::size_t>(count));
    for (int32_t y = top; y < top + boxHeight; ++y) {
        for (int32_t x = left; x < left + boxWidth; ++x) {
            const int32_t r = regionOf(x, y);
            if (r < 0) {
                continue;
            }
            // Does not survive the loop: the pixels along the border of the box are edges, so
            // there is at least one to measure to.
            float nearest = std::numeric_limits<float>::infinity();
            for (const auto& [ex, ey] : edges) {
                nearest = std::min(nearest, static_cast<float>((x - ex) * (x - ex) + (y - ey) * (y - ey)));
            }
            // Strictly greater, so of several equally far pixels the first in row order stays. The
            // test compares x and y exactly, so FarthestPixels has to settle ties the same way.
            if (nearest > farthest[static_cast<std::size_t>(r)].squaredDistance) {
                farthest[static_cast<std::size_t>(r)] = {x, y, nearest};
            }
        }
    }
    return farthest;
}

TEST(FarthestPixels, AreThoseOfEveryPixelMeasuredToEveryEdgeOnAnyThreadsAndInABox) {
    constexpr int32_t kCount = 7;
    ThreadPool pool(3);
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // Sizes stay within 53 by 47, which keeps the slow reference affordable; seed 1 gives 8 by
        // 12.
        const int32_t width = 1 + static_cast<int32_t>(seed * 7 % 53), height = 1 + static_cast<int32_t>(seed * 11 % 47);
        const std::vector<int32_t> regions = RandomRegions(width, height, kCount, seed);
        const int32_t left = width / 5, top = height / 7;
        // The whole picture first, then a box that leaves out columns on the left and rows at the
        // top: for 8 by 12 it starts at 1, 1 and measures 7 by 11. This shows whether results are
        // in picture coordinates, not counted from the box.
        for (const auto& [x0, y0, w, h] : {std::array{0, 0, width, height}, {left, top, width - left, height - top}}) {
            const std::vector<FarthestPixel> expected = Measured(regions, width, x0, y0, w, h, kCount);
            const auto regionOf = [&](int32_t x, int32_t y) { return regions[static_cast<std::size_t>(y) * width + x]; };
            // Column distances in two bytes (as these heights get) and in four (as very tall pictures do).
            for (const auto& [threads, wide] : {std::pair{static_cast<ThreadPool*>(nullptr), false}, {&pool, false},
                                                {static_cast<ThreadPool*>(nullptr), true}}) {
                const std::vector<FarthestPixel> farthest =
                    wide ? FarthestPixelsBy<uint32_t>(x0, y0, w, h, kCount, regionOf, threads)
                         : FarthestPixels(x0, y0, w, h, kCount, regionOf, threads);
                ASSERT_EQ(farthest.size(), expected.size());
                for (std::size_t r = 0; r < expected.size(); ++r) {
                    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", box at " << x0 << ", " << y0
                                                      << ", region " << r << (threads ? ", 3 threads" : "")
                                                      << (wide ? ", four-byte distances" : ""));
                    // Exact comparison is right here: squared distances are whole numbers, at most
                    // 52² + 46² = 4820 in these pictures, and a float holds them without rounding.
                    EXPECT_EQ(farthest[r].squaredDistance, expected[r].squaredDistance);
                    EXPECT_EQ(farthest[r].x, expected[r].x);
                    EXPECT_EQ(farthest[r].y, expected[r].y);
                }
            }
        }
    }
}

} // namespace
} // namespace dravolin
