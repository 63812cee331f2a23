#pragma once

#include "segment/ThreadPool.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace dravolin {

// The squared distance of f's lower envelope of parabolas (Felzenszwalb and Huttenlocher), in
// place along one line of n values.
void DistanceAlongLine(float* f, std::size_t n, std::vector<float>& d, std::vector<int>& v,
                       std::vector<float>& z);

// The distance from each pixel of a width × height grid to the nearest edge pixel of its column,
// row after row: down and back up the columns by scans of whole rows, the pool's tasks taking
// slices of the columns. The grid's outer pixels are edge pixels; innerEdge(x, y) tells of the
// others, each called without a branch so that a row's scan can vectorise. `Distance` need
// only hold height − 1.
template <class Distance, class InnerEdge>
std::vector<Distance> ColumnDistances(int32_t width, int32_t height, InnerEdge innerEdge, ThreadPool* pool) {
    std::vector<Distance> distance(static_cast<std::size_t>(width) * height);
    const int tasks = pool != nullptr ? std::min(pool->Threads(), width) : 1;
    RunTasks(pool, tasks, [&](int task) {
        const int32_t left = width * task / tasks, right = width * (task + 1) / tasks;
        const int32_t innerLeft = std::max(left, 1), innerRight = std::min(right, width - 1);
        for (int32_t y = 0; y < height; ++y) {
            Distance* here = distance.data() + static_cast<std::size_t>(y) * width;
            if (y == 0 || y + 1 == height) {
                std::fill(here + left, here + right, Distance{0});
                continue;
            }
            const Distance* above = here - width;
            for (int32_t x = innerLeft; x < innerRight; ++x) {
                here[x] = innerEdge(x, y) ? Distance{0} : static_cast<Distance>(above[x] + 1);
            }
            if (left == 0) {
                here[0] = 0;
            }
            if (right == width) {
                here[width - 1] = 0;
            }
        }
        for (int32_t y = height - 2; y >= 0; --y) {
            Distance* here = distance.data() + static_cast<std::size_t>(y) * width;
            for (int32_t x = left; x < right; ++x) {
                here[x] = std::min(here[x], static_cast<Distance>(here[x + width] + 1));
            }
        }
    });
    return distance;
}

// A region's pixel farthest from its edge pixels, and the squared distance to them (−1: no pixel).
struct FarthestPixel {
    int32_t x = 0, y = 0;
    float squaredDistance = -1;
};

// For each of `count` regions within the box [left, left + width) × [top, top + height), its
// pixel farthest from the edge pixels (the first of equals in row order): the centre of the
// largest circle inside it. regionOf(x, y) gives a pixel's region, or −1 for none; a pixel is an
// edge pixel when a side neighbour is of another region or outside the box. The same on any
// number of threads.
template <class Distance, class RegionOf>
std::vector<FarthestPixel> FarthestPixelsBy(int32_t left, int32_t top, int32_t width, int32_t height, int32_t count,
                                          RegionOf regionOf, ThreadPool* pool) {
    const auto innerEdge = [&](int32_t x, int32_t y) {
        const int32_t r = regionOf(left + x, top + y);
        return (r < 0) | (regionOf(left + x - 1, top + y) != r) | (regionOf(left + x + 1, top + y) != r) |
               (regionOf(left + x, top + y - 1) != r) | (regionOf(left + x, top + y + 1) != r);
    };
    const std::vector<Distance> distance = ColumnDistances<Distance>(width, height, innerEdge, pool);
    // Along each row, run by run of one region: a run's end pixels are edge pixels, so no pixel
    // past them is nearer to any of its pixels. A run whose pixels cannot beat its region's
    // farthest so far (each is no farther than its column's edge pixel or the run's ends) is
    // left as it is. Every kCoarseRows-th row is looked at first: a region's farthest pixel is
    // then known roughly, and most runs of the other rows cannot beat it. Equals go to the first
    // in row order.
    constexpr int32_t kCoarseRows = 8;
    const RowStrips rows(0, height, pool);
    std::vector<std::vector<FarthestPixel>> strips(static_cast<std::size_t>(rows.Count()),
                                                   std::vector<FarthestPixel>(static_cast<std::size_t>(count)));
    RunTasks(pool, rows.Count(), [&](int strip) {
        std::vector<FarthestPixel>& farthest = strips[static_cast<std::size_t>(strip)];
        std::vector<float> squared, d, z;
        std::vector<int> v;
        const auto scanRow = [&](int32_t y) {
            const Distance* row = distance.data() + static_cast<std::size_t>(y) * width;
            for (int32_t start = 0, end = 0; start < width; start = end) {
                const int32_t r = regionOf(left + start, top + y);
                end = start + 1;
                while (end < width && regionOf(left + end, top + y) == r) {
                    ++end;
                }
                if (r < 0) {
                    continue;
                }
                FarthestPixel& best = farthest[static_cast<std::size_t>(r)];
                float bound = -1;
                for (int32_t x = start; x < end; ++x) {
                    const auto toEnd = static_cast<float>(std::min(x - start, end - 1 - x));
                    const auto column = static_cast<float>(row[x]);
                    bound = std::max(bound, std::min(column * column, toEnd * toEnd));
                }
                if (bound < best.squaredDistance || (bound == best.squaredDistance && y > best.y - top)) {
                    continue;
                }
                squared.resize(static_cast<std::size_t>(end - start));
                for (int32_t x = start; x < end; ++x) {
                    const auto column = static_cast<float>(row[x]);
                    squared[static_cast<std::size_t>(x - start)] = column * column;
                }
                DistanceAlongLine(squared.data(), squared.size(), d, v, z);
                for (int32_t x = start; x < end; ++x) {
                    const float here = squared[static_cast<std::size_t>(x - start)];
                    if (here > best.squaredDistance || (here == best.squaredDistance && top + y < best.y)) {
                        best = {left + x, top + y, here};
                    }
                }
            }
        };
        for (const bool coarse : {true, false}) {
            for (int32_t y = rows.First(strip); y < rows.End(strip); ++y) {
                if ((y % kCoarseRows == 0) == coarse) {
                    scanRow(y);
                }
            }
        }
    });
    std::vector<FarthestPixel> farthest(static_cast<std::size_t>(count));
    for (const std::vector<FarthestPixel>& strip : strips) {
        for (std::size_t r = 0; r < farthest.size(); ++r) {
            if (strip[r].squaredDistance > farthest[r].squaredDistance) {
                farthest[r] = strip[r];
            }
        }
    }
    return farthest;
}

// As FarthestPixelsBy, with the column distances in two bytes a pixel where they fit.
template <class RegionOf>
std::vector<FarthestPixel> FarthestPixels(int32_t left, int32_t top, int32_t width, int32_t height, int32_t count,
                                        RegionOf regionOf, ThreadPool* pool) {
    if (height - 1 <= std::numeric_limits<uint16_t>::max()) {
        return FarthestPixelsBy<uint16_t>(left, top, width, height, count, regionOf, pool);
    }
    return FarthestPixelsBy<uint32_t>(left, top, width, height, count, regionOf, pool);
}

} // namespace dravolin
