#include "segment/RegionGrowing.h"

#include "segment/NeighbourDistances.h"
#include "segment/VectorClones.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace dravolin {

namespace {

// During the scan each record's group field holds its parent in a forest whose roots are the
// smallest pixel index of their tree; a parent always comes before its child.
class PixelForest {
  public:
    explicit PixelForest(RichPixel* pixels) : pixels_(pixels) {}

    int32_t Root(int32_t i) {
        while (pixels_[i].group != i) {
            const int32_t grandParent = pixels_[pixels_[i].group].group;
            pixels_[i].group = grandParent;
            i = grandParent;
        }
        return i;
    }

    // Joins the tree of `neighbour` with the tree whose root is `root`; gives the joint root.
    int32_t Join(int32_t root, int32_t neighbour) {
        const int32_t other = Root(neighbour);
        if (other < root) {
            pixels_[root].group = other;
            return other;
        }
        if (other > root) {
            pixels_[other].group = root;
        }
        return root;
    }


  private:
    RichPixel* pixels_;
};

// The upper neighbours pixel x must still join (bits 0–2: up-left, up, up-right), from what is
// known without any root search: its own similar neighbours, whether its left neighbour is
// similar to the upper-left and to the upper one, and whether the upper neighbour is similar to
// the upper-left one and the upper-right one to the upper one. A neighbour already in the pixel's
// tree through an edge scanned before needs no join; in smooth regions that is nearly every
// neighbour. Bit logic rather than a table, so the row runs as one vector loop.
DRAVOLIN_VECTOR_CLONES
void MarkJoins(const uint8_t* flags, const uint8_t* above, int32_t width, uint8_t* joins) {
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t f = flags[x];
        const uint8_t left = f & 1, upLeft = (f >> 1) & 1, up = (f >> 2) & 1, upRight = (f >> 3) & 1;
        const uint8_t leftToUpLeft = (flags[x - 1] >> 2) & 1, leftToUp = (flags[x - 1] >> 3) & 1;
        const uint8_t upToUpLeft = above[x] & 1, upRightToUp = above[x + 1] & 1;
        const uint8_t upLeftJoined = left & leftToUpLeft;
        const uint8_t upJoined = (left & leftToUp) | ((upLeftJoined | upLeft) & upToUpLeft);
        const uint8_t upRightJoined = (upJoined | up) & upRightToUp;
        joins[x] = static_cast<uint8_t>((upLeft & ~upLeftJoined & 1) | (up & ~upJoined & 1) << 1 |
                                        (upRight & ~upRightJoined & 1) << 2);
    }
}

// A row's scratch space, reused from row to row.
struct RowJoins {
    std::vector<uint8_t> joins;       // per pixel, from MarkJoins
    std::vector<int32_t> pixel;       // the pixels with joins: x × 8 + their join bits
    std::vector<int32_t> head;        // and the head of their run

    explicit RowJoins(int32_t width) : joins(width), pixel(width), head(width) {}
};

// Joins every pixel of row y with its similar earlier neighbours. `flags` and `above` are the
// SimilarNeighbour bits of this row and the row above, each with a zero entry before column 0
// and after the last column.
//
// A run of pixels each similar to its left neighbour is one tree: every pixel of it points at the
// run's first pixel, its head, which stays a root until the run joins an upper group. The pixels
// that must join an upper neighbour are listed first and joined afterwards, so the scan over the
// row has no branch that depends on the picture: in noisy pictures such branches cannot be
// predicted and cost more than the work they guard.
void LinkRow(RichPixel* pixels, int32_t y, int32_t width, const uint8_t* flags,
             const uint8_t* above, RowJoins& scratch) {
    const int32_t rowStart = y * width;
    RichPixel* row = pixels + rowStart;
    MarkJoins(flags, above, width, scratch.joins.data());
    int32_t listed = 0;
    int32_t head = rowStart;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t sameRun = -static_cast<int32_t>(flags[x] & kLeft); // all ones or zero
        head = (head & sameRun) | ((rowStart + x) & ~sameRun);
        row[x].group = head;
        const uint8_t joins = scratch.joins[x];
        scratch.pixel[listed] = x << 3 | joins;
        scratch.head[listed] = head;
        listed += joins != 0;
    }
    // A run's listed pixels follow one another, and only the run itself moves its root meanwhile.
    int32_t runHead = kNoGroup, root = kNoGroup;
    for (int32_t k = 0; k < listed; ++k) {
        root = scratch.head[k] == runHead ? root : scratch.head[k];
        runHead = scratch.head[k];
        const int32_t upLeft = rowStart - width + (scratch.pixel[k] >> 3) - 1;
        for (uint32_t joins = scratch.pixel[k] & 7; joins != 0; joins &= joins - 1) {
            // Upper pixels point at their head or root, their head at its root: two steps
            // mostly reach the root, and rarely does a later join make the path longer.
            const int32_t neighbour = upLeft + std::countr_zero(joins);
            int32_t other = pixels[pixels[neighbour].group].group;
            while (pixels[other].group != other) {
                other = pixels[other].group;
            }
            // Neighbour's root and this run's are both earlier pixels' or the head: the
            // later one joins under the earlier one (itself, when they are the same).
            pixels[std::max(root, other)].group = std::min(root, other);
            root = std::min(root, other);
        }
    }
}

// Rows [first, last) on their own: the first row's upper neighbours belong to another strip.
void LinkStrip(std::span<RichPixel> pixels, int32_t width, int32_t first, int32_t last,
               int32_t joinThreshold) {
    RowJoins scratch(width);
    ColourPlanes row(width), rowAbove(width);
    // One zero entry on each side, so the neighbours of the first and last column need no test.
    std::vector<uint8_t> flags(width + 2, 0), flagsAbove(width + 2, 0);
    for (int32_t y = first; y < last; ++y) {
        std::swap(row, rowAbove);
        std::swap(flags, flagsAbove);
        row.Load(pixels.data() + static_cast<std::size_t>(y) * width, width);
        MarkSimilarNeighbours(row, y > first ? &rowAbove : nullptr, width, joinThreshold,
                              flags.data() + 1);
        LinkRow(pixels.data(), y, width, flags.data() + 1, flagsAbove.data() + 1, scratch);
    }
}

// Joins row y, the first of a strip, with the last row of the strip above.
void LinkAcrossBorder(std::span<RichPixel> pixels, int32_t width, int32_t y,
                      int32_t joinThreshold) {
    PixelForest forest(pixels.data());
    ColourPlanes row(width), rowAbove(width);
    std::vector<uint8_t> flags(width, 0);
    row.Load(pixels.data() + static_cast<std::size_t>(y) * width, width);
    rowAbove.Load(pixels.data() + static_cast<std::size_t>(y - 1) * width, width);
    MarkSimilarNeighbours(row, &rowAbove, width, joinThreshold, flags.data());
    for (int32_t x = 0; x < width; ++x) {
        if ((flags[x] & (kUpLeft | kUp | kUpRight)) == 0) {
            continue;
        }
        const int32_t i = y * width + x;
        int32_t root = forest.Root(i);
        for (const auto& [bit, neighbour] : {std::pair{kUpLeft, i - width - 1}, std::pair{kUp, i - width},
                                            std::pair{kUpRight, i - width + 1}}) {
            if (flags[x] & bit) {
                root = forest.Join(root, neighbour);
            }
        }
    }
}

// Every earlier pixel already holds its group number, and a parent is an earlier pixel of the
// same tree, so a pixel takes its parent's number; a root starts the next group.
int32_t NumberGroups(std::span<RichPixel> pixels) {
    int32_t groupCount = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(pixels.size()); ++i) {
        const int32_t parent = pixels[i].group;
        // Without a branch: whether a pixel starts a group is what noisy pictures make random.
        const int32_t isRoot = parent == i;
        const int32_t rootMask = -isRoot;
        pixels[i].group = (groupCount & rootMask) | (pixels[parent].group & ~rootMask);
        groupCount += isRoot;
    }
    return groupCount;
}

// The group field of record i, shared between threads while the numbers are made.
std::atomic_ref<int32_t> GroupOf(std::span<RichPixel> pixels, int32_t i) {
    // The group is the record's first field and records are 8-byte aligned.
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(&pixels[static_cast<std::size_t>(i)]));
}

// A root's number while strips are still being numbered: its rank in its strip, below −1.
constexpr int32_t EncodeRank(int32_t rank) { return -rank - 2; }
constexpr int32_t DecodeRank(int32_t value) { return -value - 2; }

// The same numbers as NumberGroups, strip by strip on the pool: a group's number is the rank of
// its root (first pixel) in pixel order, so each strip counts its roots and the counts before it
// give its first number.
int32_t NumberGroupsInStrips(std::span<RichPixel> pixels, int32_t width, int32_t rowsPerStrip,
                             int32_t strips, ThreadPool& pool) {
    const auto range = [&](int strip) {
        const int64_t first = int64_t{strip} * rowsPerStrip * width;
        const int64_t last = std::min<int64_t>(first + int64_t{rowsPerStrip} * width,
                                               static_cast<int64_t>(pixels.size()));
        return std::pair{static_cast<int32_t>(first), static_cast<int32_t>(last)};
    };
    // 1: every pixel points straight at its root; roots take their rank in the strip. A pointer
    // read halfway still leads to the same root: each value written is an ancestor.
    std::vector<int32_t> roots(static_cast<std::size_t>(strips), 0);
    pool.Run(strips, [&](int strip) {
        const auto [first, last] = range(strip);
        int32_t rank = 0;
        // Neighbours mostly share a parent: its root, once found, is found again without a read.
        int32_t lastParent = kNoGroup, lastRoot = kNoGroup;
        for (int32_t i = first; i < last; ++i) {
            const int32_t parent = GroupOf(pixels, i).load(std::memory_order_relaxed);
            if (parent == i) {
                GroupOf(pixels, i).store(EncodeRank(rank++), std::memory_order_relaxed);
                continue;
            }
            if (parent != lastParent) {
                // Up to a root: it holds itself, or, once its strip has passed it, its rank.
                int32_t node = parent;
                for (int32_t next = GroupOf(pixels, node).load(std::memory_order_relaxed);
                     next >= 0 && next != node; next = GroupOf(pixels, node).load(std::memory_order_relaxed)) {
                    node = next;
                }
                lastParent = parent;
                lastRoot = node;
            }
            GroupOf(pixels, i).store(lastRoot, std::memory_order_relaxed);
        }
        roots[static_cast<std::size_t>(strip)] = rank;
    });
    std::vector<int32_t> firstNumber(static_cast<std::size_t>(strips), 0);
    for (int32_t strip = 1; strip < strips; ++strip) {
        firstNumber[strip] = firstNumber[strip - 1] + roots[strip - 1];
    }
    // 2: the others take their root's number; roots keep their rank until everyone has read it.
    const auto numberOf = [&](int32_t root) {
        return firstNumber[static_cast<std::size_t>(root / width / rowsPerStrip)] +
               DecodeRank(GroupOf(pixels, root).load(std::memory_order_relaxed));
    };
    pool.Run(strips, [&](int strip) {
        const auto [first, last] = range(strip);
        int32_t lastRoot = kNoGroup, lastNumber = 0;
        for (int32_t i = first; i < last; ++i) {
            const int32_t value = GroupOf(pixels, i).load(std::memory_order_relaxed);
            if (value >= 0) {
                if (value != lastRoot) {
                    lastRoot = value;
                    lastNumber = numberOf(value);
                }
                GroupOf(pixels, i).store(lastNumber, std::memory_order_relaxed);
            }
        }
    });
    // 3: the roots themselves.
    pool.Run(strips, [&](int strip) {
        const auto [first, last] = range(strip);
        for (int32_t i = first; i < last; ++i) {
            const int32_t value = pixels[i].group;
            if (value < 0) {
                pixels[i].group = firstNumber[static_cast<std::size_t>(strip)] + DecodeRank(value);
            }
        }
    });
    return firstNumber.back() + roots.back();
}

} // namespace

int32_t GrowRegions(std::span<RichPixel> pixels, int32_t width, int32_t height,
                    int32_t joinThreshold, ThreadPool* pool) {
    const int32_t threads = pool != nullptr ? pool->Threads() : 1;
    const int32_t strips = std::min(threads, height);
    if (strips <= 1) {
        LinkStrip(pixels, width, 0, height, joinThreshold);
        return NumberGroups(pixels);
    }
    const int32_t rowsPerStrip = (height + strips - 1) / strips;
    const int32_t used = (height + rowsPerStrip - 1) / rowsPerStrip;
    // Each strip's trees stay inside it: the threads write disjoint records.
    pool->Run(used, [&](int strip) {
        LinkStrip(pixels, width, strip * rowsPerStrip, std::min(height, (strip + 1) * rowsPerStrip),
                  joinThreshold);
    });
    for (int32_t strip = 1; strip < used; ++strip) {
        LinkAcrossBorder(pixels, width, strip * rowsPerStrip, joinThreshold);
    }
    return NumberGroupsInStrips(pixels, width, rowsPerStrip, used, *pool);
}

} // namespace dravolin
