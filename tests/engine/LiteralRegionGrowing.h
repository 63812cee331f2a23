/*
 * Groups pixels by visiting them in row-major order and testing each against its upper-left,
 * upper, upper-right and left neighbours; a test either merges two groups or makes sure that the
 * pixel has one. Between tests the groups 0 to pixGroupCount_ - 1 are in use without gaps, and a
 * pixel's group number is the slot whose list holds that pixel. Run() has to come before Group(),
 * which reads those lists.
 */
#pragma once

// The region growing exactly as first described, merge by merge: every pixel starts a group or
// joins one, an absorbed older group makes every later group move down a slot with all its
// pixels renumbered. Quadratic in the worst case; kept only as the oracle that the linear
// engine is compared against.

#include "segment/RichPixel.h"

#include <algorithm>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace dravolin::oracle {

// The first pixelCount entries of richPixelIndices are in use; capacity is how many are allocated.
struct LiteralGroup {
    int32_t pixelCount = 0;
    int32_t capacity = 0;
    std::unique_ptr<int32_t[]> richPixelIndices;
};

class LiteralRegionGrowing {
  public:
    // There can't be more groups than pixels, so one slot for each pixel is enough and groups_
    // never grows.
    LiteralRegionGrowing(std::span<RichPixel> pixels, int32_t width, int32_t joinThreshold)
        : pixels_(pixels), width_(width), joinThreshold_(joinThreshold), groups_(pixels.size()) {}

    // Returns pixGroupCount; the records' groups hold the result.
    int32_t Run() {
        for (RichPixel& pixel : pixels_) {
            pixel.group = kNoGroup;
        }
        pixGroupCount_ = 0;
        // Pixel 0 has no earlier neighbour to be tested against, so it gets its group here.
        AssignGroupToCurrentPixel(0);
        const auto count = static_cast<int32_t>(pixels_.size());
        for (int32_t i = 1; i < count; ++i) {
            const int32_t row = i / width_;
            const int32_t column = i % width_;
            // The column checks stop wrap-around: in column 0, i - width_ - 1 would be the last
            // pixel two rows up, and in the last column i - width_ + 1 would be the first pixel of
            // the current row.
            if (row > 0 && column > 0) {
                Test(i, i - width_ - 1);
            }
            if (row > 0) {
                Test(i, i - width_);
            }
            if (row > 0 && column < width_ - 1) {
                Test(i, i - width_ + 1);
            }
            if (column > 0) {
                Test(i, i - 1);
            }
        }
        return pixGroupCount_;
    }

    const LiteralGroup& Group(int32_t g) const { return *groups_[g]; }

  private:
    void Test(int32_t index, int32_t neighbourIndex) {
        if (ShouldJoin(pixels_[index], pixels_[neighbourIndex])) {
            JoinPixelsTogether(index, pixels_[neighbourIndex]);
        } else {
            AssignGroupToCurrentPixel(index);
        }
    }

    bool ShouldJoin(const RichPixel& current, const RichPixel& neighbour) const {
        // Joining a group with itself would double its list and then drop it. After this false,
        // Test() calls AssignGroupToCurrentPixel, which leaves a grouped pixel alone.
        if (neighbour.group != kNoGroup && neighbour.group == current.group) {
            return false;
        }
        return ColorDistance(current, neighbour) < joinThreshold_;
    }

    void AssignGroupToCurrentPixel(int32_t index) {
        if (pixels_[index].group != kNoGroup) {
            return;
        }
        // The slot may still hold a group that was absorbed while it was the last; its storage is
        // used again and its count restarts at 1.
        if (!groups_[pixGroupCount_]) {
            groups_[pixGroupCount_] = std::make_unique<LiteralGroup>();
        }
        LiteralGroup& group = *groups_[pixGroupCount_];
        pixels_[index].group = pixGroupCount_++;
        if (!group.richPixelIndices) {
            group.richPixelIndices = std::make_unique<int32_t[]>(10);
            group.capacity = 10;
        }
        group.richPixelIndices[0] = index;
        group.pixelCount = 1;
    }

    void JoinPixelsTogether(int32_t index, const RichPixel& neighbour) {
        if (pixels_[index].group == kNoGroup) {
            AssignGroupToCurrentPixel(index);
        }
        // Both numbers are copied before the loop below rewrites the pixels' groups. A pixel that
        // got its group just now has the highest number, so its group is the one absorbed.
        const int32_t current = pixels_[index].group;
        const int32_t s = std::min(current, neighbour.group);
        const int32_t a = std::max(current, neighbour.group);
        LiteralGroup& survivor = *groups_[s];
        LiteralGroup& absorbed = *groups_[a];
        const int32_t total = survivor.pixelCount + absorbed.pixelCount;
        // A full list of 10 that absorbs 1 has a total of 11 and gets a capacity of 22.
        if (total > survivor.capacity) {
            auto grown = std::make_unique<int32_t[]>(2 * total);
            std::copy_n(survivor.richPixelIndices.get(), survivor.pixelCount, grown.get());
            survivor.richPixelIndices = std::move(grown);
            survivor.capacity = 2 * total;
        }
        for (int32_t k = 0; k < absorbed.pixelCount; ++k) {
            const int32_t member = absorbed.richPixelIndices[k];
            survivor.richPixelIndices[survivor.pixelCount + k] = member;
            pixels_[member].group = s;
        }
        // Raised after the loop, which uses the old count as its write offset.
        survivor.pixelCount = total;
        // With groups 0 to 4, when 1 absorbs 2, group 3 becomes 2 and 4 becomes 3. The reset frees
        // what absorbed refers to, so absorbed can't be read from here on.
        if (a != pixGroupCount_ - 1) {
            groups_[a].reset();
            for (int32_t k = a + 1; k < pixGroupCount_; ++k) {
                groups_[k - 1] = std::move(groups_[k]);
                const LiteralGroup& moved = *groups_[k - 1];
                for (int32_t m = 0; m < moved.pixelCount; ++m) {
                    pixels_[moved.richPixelIndices[m]].group = k - 1;
                }
            }
            groups_[pixGroupCount_ - 1].reset();
        }
        --pixGroupCount_;
    }

    std::span<RichPixel> pixels_;
    int32_t width_;
    int32_t joinThreshold_;
    std::vector<std::unique_ptr<LiteralGroup>> groups_;
    int32_t pixGroupCount_ = 0;
};

} // namespace dravolin::oracle
