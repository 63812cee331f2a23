#include "regions/LabelImage.h"

#include "ThreadPools.h"

#include <gtest/gtest.h>

#include <random>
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
        labels.insert(labels.end(), std::min(run(random), pixels - labels.size()), label(random) / 2 * 2);
    }
    return labels;
}

TEST(LabelImage, NumbersByFirstPixelAsARowMajorScanDoesOnAnyNumberOfThreads) {
    std::mt19937 random(7);
    const struct {
        int32_t width, height, count;
    } cases[] = {{1, 1, 1}, {1, 50, 6}, {7, 5, 20}, {64, 33, 9}, {300, 41, 4000}};
    for (const auto& c : cases) {
        const std::vector<int32_t> labels = RandomLabels(static_cast<std::size_t>(c.width) * c.height, c.count, random);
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
            std::vector<int32_t> renumbered = labels;
            EXPECT_EQ(RenumberByFirstPixel(renumbered, c.count, c.width, pool), expectedNumber);
            for (std::size_t p = 0; p < labels.size(); ++p) {
                ASSERT_EQ(renumbered[p], expectedNumber[static_cast<std::size_t>(labels[p])]) << "pixel " << p;
            }
        }
    }
}

} // namespace
} // namespace dravolin
