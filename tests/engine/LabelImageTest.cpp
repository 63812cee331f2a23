/*
 * Checks the label-image code against slow, plain references worked out in the tests: a row-major
 * scan for the numbering, a stack flood fill for the interior areas and bool vectors for the bit
 * sets. A test has one generator with a fixed seed that runs through all its cases, so adding or
 * moving a case changes the data of those after it. In the first two tests one reference serves
 * the runs without a pool and on pools, so a result that depends on how the work is split fails.
 */
#include "regions/LabelImage.h"

#include "ThreadPools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace dravolin {
namespace {

using testing::PoolOf;

// Labels in runs of random length, some labels never used, as merged regions leave them.
std::vector<int32_t> RandomLabels(std::size_t pixels, int32_t count, std::mt19937& random) {
    std::vector<int32_t> labels;
    std::uniform_int_distribution<int32_t> label(0, count - 1);
    std::uniform_int_distribution<std::size_t> run(1, 40);
    while (labels.size() < pixels) {
        // Halving and doubling rounds down to an even label, 5 to 4, so odd labels stay unused.
        // The run is cut to the pixels still missing, so the vector ends at exactly the size asked
        // for.
        labels.insert(labels.end(), std::min(run(random), pixels - labels.size()), label(random) / 2 * 2);
    }
    return labels;
}

TEST(LabelImage, NumbersByFirstPixelAsARowMajorScanDoesOnAnyNumberOfThreads) {
    std::mt19937 random(7);
    // In the last case 12300 pixels in runs of about 20 give roughly 600 runs for 2000 even
    // labels, so many even labels are missing too.
    const struct {
        int32_t width, height, count;
    } cases[] = {{1, 1, 1}, {1, 50, 6}, {7, 5, 20}, {64, 33, 9}, {300, 41, 4000}};
    for (const auto& c : cases) {
        const std::vector<int32_t> labels = RandomLabels(static_cast<std::size_t>(c.width) * c.height, c.count, random);
        // Minus one marks a label not met yet and stays for labels without pixels. Labels 4 4 0 4
        // 2 give the order 4, 0, 2 and the numbers 0 for label 4, 1 for label 0, 2 for label 2 and
        // -1 for labels 1 and 3.
        std::vector<int32_t> expectedNumber(static_cast<std::size_t>(c.count), -1);
        std::vector<int32_t> expectedOrder;
        for (const int32_t label : labels) {
            if (expectedNumber[static_cast<std::size_t>(label)] < 0) {
                expectedNumber[static_cast<std::size_t>(label)] = static_cast<int32_t>(expectedOrder.size());
                expectedOrder.push_back(label);
            }
        }
        for (ThreadPool* pool : {static_cast<ThreadPool*>(nullptr), &PoolOf(1), &PoolOf(3)}) {
            SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " on " << (pool ? pool->Threads() : 0));
            EXPECT_EQ(FirstPixelOrder(labels, c.count, c.width, pool), expectedOrder);
            // The renumbering writes into the vector it is given, so each pool gets a copy and
            // labels keeps the old values that the pixel check looks up.
            std::vector<int32_t> renumbered = labels;
            EXPECT_EQ(RenumberByFirstPixel(renumbered, c.count, c.width, pool), expectedNumber);
            for (std::size_t p = 0; p < labels.size(); ++p) {
                ASSERT_EQ(renumbered[p], expectedNumber[static_cast<std::size_t>(labels[p])]) << "pixel " << p;
            }
        }
    }
}

// The inner pixels' areas against a flood fill of each region's inner pixels: sizes from one
// pixel wide to several strips of rows, thin arms and single pixels.
TEST(LabelImage, InteriorAreasAreTheFloodFilledInnerPixelsOfEachRegion) {
    std::mt19937 random(11);
    // A width or height below three leaves no inner pixels, so nothing is expected there; 3 x 3
    // with one label has one area, the centre pixel.
    const struct {
        int32_t width, height, count;
    } cases[] = {{1, 9, 3}, {2, 9, 3}, {3, 3, 1}, {3, 7, 2}, {9, 1, 2}, {40, 31, 3}, {67, 45, 6}, {130, 70, 12}};
    for (const auto& c : cases) {
        std::vector<int32_t> labels = RandomLabels(static_cast<std::size_t>(c.width) * c.height, c.count, random);
        for (int32_t y = 1; y < c.height; ++y) { // runs that repeat down the rows, as regions do
            if (random() % 3 != 0) {
                std::copy_n(labels.begin() + static_cast<std::ptrdiff_t>(y - 1) * c.width, c.width,
                            labels.begin() + static_cast<std::ptrdiff_t>(y) * c.width);
            }
        }
        const auto at = [&](int32_t x, int32_t y) { return labels[static_cast<std::size_t>(y) * c.width + x]; };
        // A pixel is inner when it is off the frame and shares its label with its left,
        // upper-left, upper and upper-right neighbours; the right and lower ones are not compared.
        // Where rows repeat 0 0 0 1 1 1, column 3 differs on its left and column 2 at its upper
        // right, so a border takes two columns. The bounds come first because at() does not check
        // them.
        const auto inner = [&](int32_t x, int32_t y) {
            return x > 0 && y > 0 && x + 1 < c.width && y + 1 < c.height && at(x - 1, y) == at(x, y) && at(x - 1, y - 1) == at(x, y) &&
                   at(x, y - 1) == at(x, y) && at(x + 1, y - 1) == at(x, y);
        };
        std::vector<int32_t> expectedCount(static_cast<std::size_t>(c.count), 0);
        // A multiset, since one region can have several areas of the same size and the comparison
        // leaves the order of the ids open.
        std::multiset<std::pair<int32_t, int64_t>> expectedSizes; // region, size
        std::vector<bool> seen(labels.size(), false);
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                if (!inner(x, y) || seen[static_cast<std::size_t>(y) * c.width + x]) {
                    continue;
                }
                int64_t size = 0;
                std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
                // Marked when pushed, not when popped: otherwise a pixel reached from two
                // neighbours could lie on the stack twice and be counted twice.
                seen[static_cast<std::size_t>(y) * c.width + x] = true;
                while (!stack.empty()) {
                    const auto [px, py] = stack.back();
                    stack.pop_back();
                    ++size;
                    // Inner pixels connect through their sides only, so two blocks that meet just
                    // at a corner count as two areas.
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int32_t qx = px + dx, qy = py + dy;
                        if (qx >= 0 && qy >= 0 && qx < c.width && qy < c.height && inner(qx, qy) &&
                            at(qx, qy) == at(x, y) && !seen[static_cast<std::size_t>(qy) * c.width + qx]) {
                            seen[static_cast<std::size_t>(qy) * c.width + qx] = true;
                            stack.push_back({qx, qy});
                        }
                    }
                }
                ++expectedCount[static_cast<std::size_t>(at(x, y))];
                expectedSizes.insert({at(x, y), size});
            }
        }
        for (ThreadPool* pool : {static_cast<ThreadPool*>(nullptr), &PoolOf(3)}) {
            SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " on " << (pool ? pool->Threads() : 0));
            const InteriorAreas areas(labels, c.width, c.height, pool);
            EXPECT_EQ(areas.CountPerRegion(c.count), expectedCount);
            std::multiset<std::pair<int32_t, int64_t>> sizes;
            for (std::size_t id = 0; id < areas.IdCount(); ++id) {
                // The ids below IdCount() need not all stand for areas, so only those that IsArea
                // accepts enter the comparison.
                if (areas.IsArea(static_cast<int32_t>(id))) {
                    sizes.insert({areas.RegionOf(static_cast<int32_t>(id)), areas.SizeOf(static_cast<int32_t>(id))});
                }
            }
            EXPECT_EQ(sizes, expectedSizes);
        }
    }
}

// Pixels changed on a few rows (the first and last among them), then the areas refreshed: the
// same runs, ids, regions and sizes as areas made anew.
TEST(LabelImage, InteriorAreasRefreshedAfterChangesOnSomeRowsAreThoseMadeAnew) {
    std::mt19937 random(13);
    const struct {
        int32_t width, height, count, changedRows;
    } cases[] = {{3, 3, 2, 1}, {9, 12, 3, 2}, {40, 31, 3, 4}, {67, 45, 6, 9}, {130, 70, 12, 30}};
    for (const auto& c : cases) {
        std::vector<int32_t> labels = RandomLabels(static_cast<std::size_t>(c.width) * c.height, c.count, random);
        for (int32_t y = 1; y < c.height; ++y) {
            if (random() % 4 != 0) {
                std::copy_n(labels.begin() + static_cast<std::ptrdiff_t>(y - 1) * c.width, c.width,
                            labels.begin() + static_cast<std::ptrdiff_t>(y) * c.width);
            }
        }
        // Built before the changes and on three threads, while the reference is built after them
        // and without a pool, so the ids have to agree across both.
        InteriorAreas refreshed(labels, c.width, c.height, &PoolOf(3));
        std::vector<int32_t> rows = {0, c.height - 1};
        // The random rows may repeat and come unsorted, and Refresh gets them that way. The two
        // fixed rows are extra: changedRows 1 gives three entries.
        while (static_cast<int32_t>(rows.size()) < c.changedRows + 2) {
            rows.push_back(static_cast<int32_t>(random() % static_cast<uint32_t>(c.height)));
        }
        for (const int32_t y : rows) {
            const auto x = static_cast<int32_t>(random() % static_cast<uint32_t>(c.width));
            // Cut at the right edge so that a change stays on its listed row: from x = 38 of 40 at
            // most two pixels change. The new label may be odd, unlike those of RandomLabels, or
            // equal to the old one, which can leave a listed row as it was.
            const auto run = std::min<int32_t>(c.width - x, 1 + static_cast<int32_t>(random() % 4));
            std::fill_n(labels.begin() + static_cast<std::ptrdiff_t>(y) * c.width + x, run,
                        static_cast<int32_t>(random() % static_cast<uint32_t>(c.count)));
        }
        refreshed.Refresh(labels, c.width, rows);
        const InteriorAreas anew(labels, c.width, c.height, nullptr);
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        // A different length ends the test here, since the loop uses one index for both lists.
        ASSERT_EQ(refreshed.Runs().size(), anew.Runs().size());
        for (std::size_t i = 0; i < anew.Runs().size(); ++i) {
            const InteriorAreas::Run &got = refreshed.Runs()[i], &want = anew.Runs()[i];
            // Ids are compared as plain numbers, so a refresh that finds the right areas but
            // numbers them differently fails.
            ASSERT_EQ(std::tuple(got.y, got.start, got.end, got.id), std::tuple(want.y, want.start, want.end, want.id))
                << "run " << i;
            EXPECT_EQ(refreshed.RegionOf(got.id), anew.RegionOf(want.id));
            EXPECT_EQ(refreshed.SizeOf(got.id), anew.SizeOf(want.id));
        }
        EXPECT_EQ(refreshed.CountPerRegion(c.count), anew.CountPerRegion(c.count));
    }
}

TEST(LabelImage, PixelBitsSetRunsAcrossWordsAndVisitInOrderWholeOrInRanges) {
    std::mt19937 random(5);
    for (const std::size_t pixels : {1u, 63u, 64u, 65u, 200u, 1000u}) {
        PixelBits bits(pixels), other(pixels);
        std::vector<bool> expected(pixels, false), cleared(pixels, false);
        for (int run = 0; run < 12; ++run) {
            // The run is half-open and end may be one past the last pixel, so it can reach the
            // final bit. Equal values make an empty run, which must set nothing.
            std::size_t begin = random() % pixels, end = random() % (pixels + 1);
            if (begin > end) {
                std::swap(begin, end);
            }
            bits.Set(begin, end);
            for (std::size_t p = begin; p < end; ++p) {
                expected[p] = true;
            }
            // The single pixels go into a second set that Clear later takes out of the first. Some
            // may lie outside the runs, where clearing must change nothing.
            const std::size_t single = random() % pixels;
            other.Set(single);
            cleared[single] = true;
        }
        std::vector<std::size_t> visited;
        for (std::size_t p = 0; p < pixels; ++p) {
            ASSERT_EQ(bits[p], expected[p]) << pixels << " pixels, pixel " << p;
        }
        bits.Clear(other);
        bits.ForEach([&](std::size_t p) { visited.push_back(p); });
        std::vector<std::size_t> expectedVisits;
        for (std::size_t p = 0; p < pixels; ++p) {
            if (expected[p] && !cleared[p]) {
                expectedVisits.push_back(p);
            }
        }
        EXPECT_EQ(visited, expectedVisits) << pixels << " pixels";
        // A range visits just its own set pixels, in order, wherever it starts and ends in a word.
        const std::size_t step = pixels > 200 ? 7 : 1;
        // Up to 200 pixels, all pairs of begin and end are tried, empty ranges included. For 1000
        // pixels that would be 501501 pairs; step 7 leaves 10296, and as 7 shares no factor with
        // 64 the starts still fall on all 64 offsets within 64 bits.
        for (std::size_t begin = 0; begin <= pixels; begin += step) {
            for (std::size_t end = begin; end <= pixels; end += step) {
                std::vector<std::size_t> inRange;
                bits.ForEach(begin, end, [&](std::size_t p) { inRange.push_back(p); });
                std::vector<std::size_t> expectedInRange;
                std::copy_if(expectedVisits.begin(), expectedVisits.end(), std::back_inserter(expectedInRange),
                             [&](std::size_t p) { return p >= begin && p < end; });
                ASSERT_EQ(inRange, expectedInRange) << pixels << " pixels, [" << begin << ", " << end << ")";
            }
        }
    }
}

} // namespace
} // namespace dravolin
