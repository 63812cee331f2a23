#pragma once

#include "segment/RichPixel.h"
#include "segment/ThreadPool.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace dravolin {

// Where a pass reads each pixel's region: the records' own groups, or labels beside them.
struct OwnGroups {
    const RichPixel* pixels;
    int32_t operator[](std::size_t p) const { return pixels[p].group; }
};
struct GivenLabels {
    const int32_t* labels;
    int32_t operator[](std::size_t p) const { return labels[p]; }
};

// A picture's labels: one region number per pixel, rows of `width`. The passes over them run in
// strips of rows on the pool; each gives the same result on any number of threads.

// The labels (each below `count`) that labelOf(p) gives `pixels` pixels, in the order of their
// first pixels, each once. Each strip lists the labels it meets first, in order; the lists,
// joined in the strips' order, keep each label's first appearance.
template <class LabelOf>
std::vector<int32_t> FirstPixelOrderOf(std::size_t pixels, int32_t count, int32_t width, LabelOf labelOf,
                                       ThreadPool* pool) {
    const RowStrips strips(0, static_cast<int32_t>(width > 0 ? pixels / static_cast<std::size_t>(width) : 0), pool);
    std::vector<std::vector<int32_t>> met(static_cast<std::size_t>(strips.Count()));
    RunTasks(pool, strips.Count(), [&](int strip) {
        std::vector<int32_t>& order = met[static_cast<std::size_t>(strip)];
        std::vector<bool> seen(static_cast<std::size_t>(count), false);
        int32_t previous = -1;
        const std::size_t end = static_cast<std::size_t>(strips.End(strip)) * width;
        for (std::size_t p = static_cast<std::size_t>(strips.First(strip)) * width; p < end; ++p) {
            const int32_t label = labelOf(p);
            if (label != previous) { // most pixels are their left neighbour's label
                previous = label;
                if (!seen[static_cast<std::size_t>(label)]) {
                    seen[static_cast<std::size_t>(label)] = true;
                    order.push_back(label);
                }
            }
        }
    });
    std::vector<int32_t> order;
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (const std::vector<int32_t>& strip : met) {
        for (const int32_t label : strip) {
            if (!seen[static_cast<std::size_t>(label)]) {
                seen[static_cast<std::size_t>(label)] = true;
                order.push_back(label);
            }
        }
    }
    return order;
}

// The labels (each below `count`) in the order of their first pixels, each once.
inline std::vector<int32_t> FirstPixelOrder(std::span<const int32_t> labels, int32_t count, int32_t width,
                                            ThreadPool* pool) {
    return FirstPixelOrderOf(labels.size(), count, width, [labels](std::size_t p) { return labels[p]; }, pool);
}

// Each pixel's label becomes `table[label]` (`from` and `to` may be the same labels).
void Relabel(std::span<const int32_t> from, std::span<int32_t> to, const std::vector<int32_t>& table, int32_t width,
             ThreadPool* pool);

// Numbers the labels (each below `count`) 0, 1, 2 … by their first pixel; gives each old
// label's number (−1 for a label no pixel has).
std::vector<int32_t> RenumberByFirstPixel(std::span<int32_t> labels, int32_t count, int32_t width, ThreadPool* pool);

// The white 4-connected areas the drawing leaves inside the regions: the inner pixels (of the
// region on their left and on the three above; the picture's outer frame is not drawn), as runs
// on each row, each run joined to the runs of its region it touches in the row above. The rows'
// runs are found in strips on the pool.
class InteriorAreas {
  public:
    struct Run {
        int32_t y, start, end, id; // [start, end) on row y
    };

    InteriorAreas(std::span<const int32_t> labels, int32_t width, int32_t height, ThreadPool* pool);

    // The same areas as made anew from `labels` after their pixels changed on `rows` only: the
    // runs of the rows changed or below them are found again (a pixel is inner by its left
    // neighbour and the three above).
    void Refresh(std::span<const int32_t> labels, int32_t width, std::vector<int32_t> rows);

    const std::vector<Run>& Runs() const { return runs_; } // each with its area's id
    bool IsArea(int32_t id) const { return parent_[static_cast<std::size_t>(id)] == id; }
    int32_t RegionOf(int32_t area) const { return region_[static_cast<std::size_t>(area)]; }
    int64_t SizeOf(int32_t area) const { return size_[static_cast<std::size_t>(area)]; }
    std::size_t IdCount() const { return parent_.size(); }

    // How many areas each of `regions` regions has.
    std::vector<int32_t> CountPerRegion(int32_t regions) const;

  private:
    int32_t Find(int32_t r);
    void JoinToRowAbove(std::size_t above, std::size_t here, std::size_t next);
    void JoinRows(std::size_t begin, std::size_t end);
    void NumberRuns(std::size_t begin, std::size_t end);
    void Finish();

    std::vector<Run> runs_;
    std::vector<int32_t> parent_, region_;
    std::vector<int64_t> size_; // by area id
};

// One bit per pixel, set a run at a time, visited in row-major order.
class PixelBits {
  public:
    explicit PixelBits(std::size_t pixels) : words_((pixels + 63) / 64, 0) {}

    bool operator[](std::size_t p) const { return (words_[p / 64] >> (p % 64) & 1) != 0; }
    void Set(std::size_t p) { words_[p / 64] |= uint64_t{1} << (p % 64); }
    // Sets the pixels [begin, end).
    void Set(std::size_t begin, std::size_t end) {
        if (begin >= end) {
            return;
        }
        const std::size_t first = begin / 64, last = (end - 1) / 64;
        const uint64_t head = ~uint64_t{0} << (begin % 64), tail = ~uint64_t{0} >> (63 - (end - 1) % 64);
        if (first == last) {
            words_[first] |= head & tail;
            return;
        }
        words_[first] |= head;
        std::fill(words_.begin() + static_cast<std::ptrdiff_t>(first) + 1, words_.begin() + static_cast<std::ptrdiff_t>(last),
                  ~uint64_t{0});
        words_[last] |= tail;
    }
    // Clears the pixels set in `other`.
    void Clear(const PixelBits& other) {
        for (std::size_t w = 0; w < words_.size(); ++w) {
            words_[w] &= ~other.words_[w];
        }
    }
    template <class Visit>
    void ForEach(Visit visit) const {
        ForEach(0, words_.size() * 64, visit);
    }
    // The set pixels of [begin, end) only.
    template <class Visit>
    void ForEach(std::size_t begin, std::size_t end, Visit visit) const {
        for (std::size_t w = begin / 64; w * 64 < end; ++w) {
            uint64_t bits = words_[w];
            if (w * 64 < begin) {
                bits &= ~uint64_t{0} << (begin % 64);
            }
            if (end - w * 64 < 64) {
                bits &= ~(~uint64_t{0} << (end - w * 64));
            }
            for (; bits != 0; bits &= bits - 1) {
                visit(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            }
        }
    }

  private:
    std::vector<uint64_t> words_;
};

} // namespace dravolin
