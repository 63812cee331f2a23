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

// The squared distance from each pixel of a width × height grid to the nearest pixel of its
// column for which edge(x, y) holds (infinity for none), row after row: down and back up the
// columns by scans of whole rows, the pool's tasks taking slices of the columns.
template <class Edge>
std::vector<float> ColumnDistances(int32_t width, int32_t height, Edge edge, ThreadPool* pool) {
    std::vector<float> distance(static_cast<std::size_t>(width) * height);
    const int tasks = pool != nullptr ? std::min(pool->Threads(), width) : 1;
    RunTasks(pool, tasks, [&](int task) {
        const int32_t left = width * task / tasks, right = width * (task + 1) / tasks;
        for (int32_t y = 0; y < height; ++y) {
            float* here = distance.data() + static_cast<std::size_t>(y) * width;
            for (int32_t x = left; x < right; ++x) {
                here[x] = edge(x, y) ? 0 : y > 0 ? here[x - width] + 1 : std::numeric_limits<float>::infinity();
            }
        }
        // Back up the columns, each row squared as soon as it is final; the row below's
        // distances themselves are kept aside for the next.
        std::vector<float> below(static_cast<std::size_t>(right - left));
        for (int32_t y = height - 1; y >= 0; --y) {
            float* here = distance.data() + static_cast<std::size_t>(y) * width;
            for (int32_t x = left; x < right; ++x) {
                float& kept = below[static_cast<std::size_t>(x - left)];
                const float d = y + 1 < height ? std::min(here[x], kept + 1) : here[x];
                kept = d;
                here[x] = d * d;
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
template <class RegionOf>
std::vector<FarthestPixel> FarthestPixels(int32_t left, int32_t top, int32_t width, int32_t height, int32_t count,
                                        RegionOf regionOf, ThreadPool* pool) {
    const auto edge = [&](int32_t x, int32_t y) {
        const int32_t r = regionOf(left + x, top + y);
        return r < 0 || x == 0 || y == 0 || x + 1 == width || y + 1 == height || regionOf(left + x - 1, top + y) != r ||
               regionOf(left + x + 1, top + y) != r || regionOf(left + x, top + y - 1) != r ||
               regionOf(left + x, top + y + 1) != r;
    };
    std::vector<float> distance = ColumnDistances(width, height, edge, pool);
    // Along each row, run by run of one region: a run's end pixels are edge pixels, so no pixel
    // past them is nearer to any of its pixels. A run whose pixels cannot beat its region's
    // farthest so far (each is no farther than its column's edge pixel or the run's ends) is
    // left as it is.
    const RowStrips rows(0, height, pool);
    std::vector<std::vector<FarthestPixel>> strips(static_cast<std::size_t>(rows.Count()),
                                                   std::vector<FarthestPixel>(static_cast<std::size_t>(count)));
    RunTasks(pool, rows.Count(), [&](int strip) {
        std::vector<FarthestPixel>& farthest = strips[static_cast<std::size_t>(strip)];
        std::vector<float> d, z;
        std::vector<int> v;
        for (int32_t y = rows.First(strip); y < rows.End(strip); ++y) {
            float* row = distance.data() + static_cast<std::size_t>(y) * width;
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
                    bound = std::max(bound, std::min(row[x], toEnd * toEnd));
                }
                if (bound <= best.squaredDistance) {
                    continue;
                }
                DistanceAlongLine(row + start, static_cast<std::size_t>(end - start), d, v, z);
                for (int32_t x = start; x < end; ++x) {
                    if (row[x] > best.squaredDistance) {
                        best = {left + x, top + y, row[x]};
                    }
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

} // namespace dravolin
