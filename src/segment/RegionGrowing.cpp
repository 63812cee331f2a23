#include "segment/RegionGrowing.h"

#include "segment/NeighbourDistances.h"
#include "segment/OutLineRendering.h"
#include "segment/VectorClones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace dravolin {

namespace {

// `whenTrue` or `whenFalse` without a branch: for the choices noisy pictures make at random,
// where a mispredicted branch costs more than computing both.
inline int32_t Choose(bool condition, int32_t whenTrue, int32_t whenFalse) {
    const int32_t mask = -static_cast<int32_t>(condition);
    return (whenTrue & mask) | (whenFalse & ~mask);
}

// The records' parents while strips are joined across their borders. A pixel whose parent is set
// in another strip is listed, so that afterwards it can point straight at its group's root: within
// a strip every pixel of a group that began above then leads to the same pixel.
class BorderForest {
  public:
    BorderForest(RichPixel* pixels, int32_t pixelsPerStrip)
        : pixels_(pixels), pixelsPerStrip_(pixelsPerStrip) {}

    int32_t Root(int32_t i) {
        while (pixels_[i].group != i) {
            const int32_t grandParent = pixels_[pixels_[i].group].group;
            SetParent(i, grandParent);
            i = grandParent;
        }
        return i;
    }

    int32_t StripOf(int32_t i) const { return i / pixelsPerStrip_; }

    void SetParent(int32_t i, int32_t parent) {
        pixels_[i].group = parent;
        if (StripOf(parent) != StripOf(i)) {
            outward_.push_back(i);
        }
    }

    // Every listed pixel to its root, walked without changing other parents. Gives the listed
    // pixels in order: those, and only those, whose parent now lies in a strip above (parents
    // are always earlier pixels, and so is a root).
    std::span<const int32_t> PointOutwardPixelsAtRoots() {
        for (const int32_t i : outward_) {
            int32_t root = pixels_[i].group;
            while (pixels_[root].group != root) {
                root = pixels_[root].group;
            }
            pixels_[i].group = root;
        }
        std::sort(outward_.begin(), outward_.end());
        outward_.erase(std::unique(outward_.begin(), outward_.end()), outward_.end());
        return outward_;
    }

  private:
    RichPixel* pixels_;
    int32_t pixelsPerStrip_;
    std::vector<int32_t> outward_;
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

// Vectors in GCC's notation: eight lanes of 32 bits, which AVX2 holds in one register (the
// baseline in two), and sixteen bytes.
using Lanes = int32_t __attribute__((vector_size(32)));
using SixteenBytes = uint8_t __attribute__((vector_size(16)));
using SixteenMasks = int8_t __attribute__((vector_size(16)));
using TwoWords = uint64_t __attribute__((vector_size(16)));
static_assert(offsetof(RichPixel, group) == 0 && sizeof(RichPixel) == 2 * sizeof(int32_t),
              "a record's group is the first of its two 32-bit lanes");

// Points every pixel of the row at the head of its run, the first pixel of the run, and gives
// the number of runs. A head is the last pixel up to x not similar to its left neighbour: a
// running maximum, taken eight pixels at a time, so that only one step of eight waits for the
// step before (a pixel-by-pixel loop waits on every pixel).
DRAVOLIN_VECTOR_CLONES
int32_t PointAtRunHeads(const uint8_t* flags, int32_t width, int32_t rowStart, RichPixel* row) {
    const Lanes lane{0, 1, 2, 3, 4, 5, 6, 7};
    const Lanes zero{}; // below every pixel index
    Lanes head{};       // every lane the head of the last pixel so far
    Lanes runs{};
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        // Eight flags in the low half of a register, widened to a lane each: −1 where a run starts.
        TwoWords words{};
        std::memcpy(&words, flags + x, sizeof(uint64_t));
        const SixteenMasks startBytes = (SixteenBytes(words) & uint8_t{kLeft}) == 0;
        const Lanes starts = __builtin_convertvector(
            __builtin_shufflevector(startBytes, startBytes, 0, 1, 2, 3, 4, 5, 6, 7), Lanes);
        runs -= starts;
        Lanes at = (rowStart + x + lane) & starts;
        // The largest of each lane and those before it, in three steps of shifted lanes; the
        // head carried over comes last, so consecutive steps overlap.
        Lanes shifted = __builtin_shufflevector(zero, at, 0, 8, 9, 10, 11, 12, 13, 14);
        at = at > shifted ? at : shifted;
        shifted = __builtin_shufflevector(zero, at, 0, 1, 8, 9, 10, 11, 12, 13);
        at = at > shifted ? at : shifted;
        shifted = __builtin_shufflevector(zero, at, 0, 1, 2, 3, 8, 9, 10, 11);
        at = at > shifted ? at : shifted;
        at = at > head ? at : head;
        head = __builtin_shufflevector(at, at, 7, 7, 7, 7, 7, 7, 7, 7);
        // Records hold group and colour in alternate lanes: four records a register.
        Lanes low, high;
        std::memcpy(&low, static_cast<const void*>(row + x), sizeof low);
        std::memcpy(&high, static_cast<const void*>(row + x + 4), sizeof high);
        low = __builtin_shufflevector(low, at, 8, 1, 9, 3, 10, 5, 11, 7);
        high = __builtin_shufflevector(high, at, 12, 1, 13, 3, 14, 5, 15, 7);
        std::memcpy(static_cast<void*>(row + x), &low, sizeof low);
        std::memcpy(static_cast<void*>(row + x + 4), &high, sizeof high);
    }
    int32_t count = 0;
    for (int i = 0; i < 8; ++i) {
        count += runs[i];
    }
    int32_t last = head[0];
    for (; x < width; ++x) {
        const bool starts = (flags[x] & kLeft) == 0;
        last = starts ? rowStart + x : last;
        count += starts;
        row[x].group = last;
    }
    return count;
}

// A row's scratch space, reused from row to row.
struct RowJoins {
    std::vector<uint8_t> joins;       // per pixel, from MarkJoins
    std::vector<int32_t> pixel;       // the pixels with joins: x × 8 + their join bits

    explicit RowJoins(int32_t width) : joins(width), pixel(width) {}
};

// Lists the pixels from column `first` on that have joins, in order, as x × 8 + their join bits;
// gives how many. One store a pixel and no branch on the picture.
int32_t ListJoins(const uint8_t* joins, int32_t first, int32_t width, int32_t* list) {
    int32_t listed = 0;
    for (int32_t x = first; x < width; ++x) {
        list[listed] = x << 3 | joins[x];
        listed += joins[x] != 0;
    }
    return listed;
}

#if defined(__x86_64__) && defined(__GNUC__)
// For each set of eight lanes (bit i for lane i), the indices of the set lanes in order, one
// byte each: the lanes to pick when packing them together.
constexpr std::array<uint64_t, 256> LanePicks() {
    std::array<uint64_t, 256> picks{};
    for (uint32_t lanes = 0; lanes < 256; ++lanes) {
        int shift = 0;
        for (uint64_t lane = 0; lane < 8; ++lane) {
            if ((lanes >> lane) & 1) {
                picks[lanes] |= lane << shift;
                shift += 8;
            }
        }
    }
    return picks;
}

// ListJoins eight pixels a step with AVX2: the listed lanes picked to the front through the
// table, all eight stored (which stays inside `list`: no more pixels are listed than scanned).
__attribute__((target("avx2,popcnt"))) int32_t ListJoinsAvx2(const uint8_t* joins, int32_t width,
                                                             int32_t* list) {
    static constexpr std::array<uint64_t, 256> kPicks = LanePicks();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int32_t listed = 0, x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i bits =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(joins + x)));
        const __m256i nonzero = _mm256_cmpgt_epi32(bits, _mm256_setzero_si256());
        const auto lanes = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(nonzero)));
        const __m256i at = _mm256_slli_epi32(_mm256_add_epi32(_mm256_set1_epi32(x), lane), 3);
        const __m256i pick =
            _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<int64_t>(kPicks[lanes])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(list + listed),
                            _mm256_permutevar8x32_epi32(_mm256_or_si256(at, bits), pick));
        listed += __builtin_popcount(lanes);
    }
    return listed + ListJoins(joins, x, width, list + listed);
}

// Chosen here rather than by the program loader (as the row loops are): intrinsics cannot be
// built for the baseline processor, so there is no baseline copy of ListJoinsAvx2.
int32_t ListAllJoins(const uint8_t* joins, int32_t width, int32_t* list) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? ListJoinsAvx2(joins, width, list) : ListJoins(joins, 0, width, list);
}
#else
int32_t ListAllJoins(const uint8_t* joins, int32_t width, int32_t* list) {
    return ListJoins(joins, 0, width, list);
}
#endif

// Joins every pixel of row y with its similar earlier neighbours. `flags` and `above` are the
// SimilarNeighbour bits of this row and the row above, each with a zero entry before column 0
// and after the last column.
//
// A run of pixels each similar to its left neighbour is one tree: every pixel of it points at the
// run's first pixel, its head, which stays a root until the run joins an upper group. The pixels
// that must join an upper neighbour are listed first and joined afterwards, so the scan over the
// row has no branch that depends on the picture: in noisy pictures such branches cannot be
// predicted and cost more than the work they guard.
//
// Gives how many roots the row adds: one per run, less one per join of two trees.
int32_t LinkRow(RichPixel* pixels, int32_t y, int32_t width, const uint8_t* flags,
                const uint8_t* above, RowJoins& scratch) {
    const int32_t rowStart = y * width;
    RichPixel* row = pixels + rowStart;
    MarkJoins(flags, above, width, scratch.joins.data());
    const int32_t runs = PointAtRunHeads(flags, width, rowStart, row);
    const int32_t listed = ListAllJoins(scratch.joins.data(), width, scratch.pixel.data());
    // A run's listed pixels follow one another, and only the run itself moves its root meanwhile.
    int32_t runHead = kNoGroup, root = kNoGroup, merges = 0;
    for (int32_t k = 0; k < listed; ++k) {
        const int32_t x = scratch.pixel[k] >> 3;
        const int32_t pixelHead = row[x].group;
        root = Choose(pixelHead == runHead, root, pixelHead);
        runHead = pixelHead;
        const int32_t upLeft = rowStart - width + x - 1;
        for (uint32_t joins = scratch.pixel[k] & 7; joins != 0; joins &= joins - 1) {
            // Upper pixels point at their head or root, their head at its root: two steps
            // mostly reach the root, and rarely does a later join make the path longer.
            const int32_t neighbour = upLeft + std::countr_zero(joins);
            int32_t other = pixels[pixels[neighbour].group].group;
            while (pixels[other].group != other) {
                other = pixels[other].group;
            }
            // The later root joins under the earlier one (itself, when they are the same).
            // This run's root is rarely the earlier: until the run's first join it is its head,
            // later than every upper pixel, and most other joins find the same root.
            if (root < other) [[unlikely]] {
                std::swap(root, other);
            }
            pixels[root].group = other;
            merges += root != other;
            root = other;
        }
    }
    return runs - merges;
}

// Rows [first, last) on their own: the first row's upper neighbours belong to another strip.
// Gives the number of roots, the strip's groups so far.
int32_t LinkStrip(std::span<RichPixel> pixels, int32_t width, int32_t first, int32_t last,
                  int32_t joinThreshold) {
    int32_t roots = 0;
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
        roots += LinkRow(pixels.data(), y, width, flags.data() + 1, flagsAbove.data() + 1, scratch);
    }
    return roots;
}

// Joins the first row of strip `strip` with the last row of the strip above; a root that joins an
// earlier one is no longer counted in its strip's `roots`.
void LinkAcrossBorder(std::span<RichPixel> pixels, int32_t width, const RowStrips& strips,
                      int32_t strip, int32_t joinThreshold, BorderForest& forest,
                      std::vector<int32_t>& roots) {
    const int32_t y = strips.First(strip);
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
            if ((flags[x] & bit) == 0) {
                continue;
            }
            const int32_t other = forest.Root(neighbour);
            if (other != root) {
                const int32_t later = std::max(root, other);
                forest.SetParent(later, std::min(root, other));
                --roots[static_cast<std::size_t>(forest.StripOf(later))];
                root = std::min(root, other);
            }
        }
    }
}

// The roots among pixels [first, end).
DRAVOLIN_VECTOR_CLONES
int32_t CountRoots(const RichPixel* pixels, int32_t first, int32_t end) {
    int32_t roots = 0;
    for (int32_t i = first; i < end; ++i) {
        roots += pixels[i].group == i;
    }
    return roots;
}

// The number of each root of `targets` (in order) that lies in pixels [first, end) of a strip:
// the count of roots before it, made from whichever end of the strip is nearer. The strip holds
// `roots` roots and its numbers start at `firstNumber`.
void NumberRootsInStrip(const RichPixel* pixels, int32_t first, int32_t end, int32_t firstNumber,
                        int32_t roots, std::span<const int32_t> targets,
                        std::span<int32_t> numbers) {
    const auto begin = std::lower_bound(targets.begin(), targets.end(), first);
    const auto middle = std::lower_bound(begin, targets.end(), first + (end - first) / 2);
    const auto stop = std::lower_bound(middle, targets.end(), end);
    int32_t at = first, before = 0;
    for (auto target = begin; target != middle; ++target) {
        before += CountRoots(pixels, at, *target);
        at = *target;
        numbers[target - targets.begin()] = firstNumber + before;
    }
    int32_t fromHereOn = 0;
    at = end;
    for (auto target = stop; target != middle;) {
        --target;
        fromHereOn += CountRoots(pixels, *target, at);
        at = *target;
        numbers[target - targets.begin()] = firstNumber + roots - fromHereOn;
    }
}

// The numbers of the groups that reach into a strip from a strip above, found before any strip is
// numbered: each pixel of `outward` (in order) gets the number of the root it points at. Such
// roots mostly lie near a strip's top (a large group) or near its bottom (a small group across
// the border), so little is counted. Each strip's roots are counted on their own thread.
std::vector<int32_t> NumbersOfOutwardPixels(std::span<const RichPixel> pixels, int32_t width,
                                            const RowStrips& strips,
                                            std::span<const int32_t> outward,
                                            const std::vector<int32_t>& firstNumber,
                                            const std::vector<int32_t>& roots, ThreadPool& pool) {
    std::vector<int32_t> targets;
    targets.reserve(outward.size());
    for (const int32_t i : outward) {
        targets.push_back(pixels[i].group);
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::vector<int32_t> numbers(targets.size());
    pool.Run(strips.Count(), [&](int strip) {
        NumberRootsInStrip(pixels.data(), strips.First(strip) * width, strips.End(strip) * width,
                           firstNumber[strip], roots[strip], targets, numbers);
    });
    std::vector<int32_t> outwardNumbers;
    outwardNumbers.reserve(outward.size());
    for (const int32_t i : outward) {
        const auto target = std::lower_bound(targets.begin(), targets.end(), pixels[i].group);
        outwardNumbers.push_back(numbers[target - targets.begin()]);
    }
    return outwardNumbers;
}

// Numbers pixels [first, end) from `number` on, each parent an earlier pixel of the same tree that
// already holds its number; gives the next number.
int32_t NumberPixels(RichPixel* pixels, int32_t first, int32_t end, int32_t number) {
#pragma GCC unroll 4
    for (int32_t i = first; i < end; ++i) {
        const int32_t parent = pixels[i].group;
        // A root still holds its own index, never below the next number (there are no more
        // numbers than pixels before it), and any other pixel inherits a number already made:
        // the smaller one is right for both, without a branch on which it is.
        pixels[i].group = std::min(pixels[parent].group, number);
        number += parent == i;
    }
    return number;
}

// Numbers the pixels of rows [firstRow, endRow) from `number` on: every earlier pixel of the strip
// already holds its number, so a pixel takes its parent's number and a root the next one. The
// pixels of `outward` (in order) have their parent in a strip above instead: they take the number
// in `outwardNumbers` (the same place) and pass it on within the strip.
//
// With an OutLine each row but the strip's first is drawn right after its numbers are made, while
// its records are in the cache.
void NumberStrip(RichPixel* pixels, int32_t width, int32_t firstRow, int32_t endRow,
                 int32_t number, std::span<const int32_t> outward,
                 std::span<const int32_t> outwardNumbers, OutLineRows* outLine) {
    auto next = std::lower_bound(outward.begin(), outward.end(), firstRow * width);
    for (int32_t y = firstRow; y < endRow; ++y) {
        int32_t i = y * width;
        const int32_t rowEnd = i + width;
        for (; next != outward.end() && *next < rowEnd; ++next) {
            number = NumberPixels(pixels, i, *next, number);
            pixels[*next].group = outwardNumbers[next - outward.begin()];
            i = *next + 1;
        }
        number = NumberPixels(pixels, i, rowEnd, number);
        if (outLine != nullptr && y > firstRow) {
            outLine->Draw(y);
        }
    }
}

// The rows a strip draws as it numbers them, if there is an OutLine.
std::optional<OutLineRows> RowsToDraw(std::span<const RichPixel> pixels, Bitmap* outLine) {
    if (outLine == nullptr) {
        return std::nullopt;
    }
    return std::optional<OutLineRows>(std::in_place, pixels, *outLine, RowPaint::Whole);
}

// The whole picture as one strip.
int32_t GrowOnOneThread(std::span<RichPixel> pixels, int32_t width, int32_t height,
                        int32_t joinThreshold, Bitmap* outLine) {
    const int32_t groupCount = LinkStrip(pixels, width, 0, height, joinThreshold);
    std::optional<OutLineRows> rows = RowsToDraw(pixels, outLine);
    NumberStrip(pixels.data(), width, 0, height, 0, {}, {}, rows ? &*rows : nullptr);
    if (rows) {
        rows->Draw(0);
    }
    return groupCount;
}

} // namespace

int32_t GrowRegions(std::span<RichPixel> pixels, int32_t width, int32_t height,
                    int32_t joinThreshold, ThreadPool* pool, Bitmap* outLine) {
    const RowStrips strips(0, height, pool);
    const int32_t count = strips.Count();
    if (count <= 1) {
        return GrowOnOneThread(pixels, width, height, joinThreshold, outLine);
    }
    // Each strip's trees stay inside it: the threads write disjoint records.
    std::vector<int32_t> roots(static_cast<std::size_t>(count), 0);
    pool->Run(count, [&](int strip) {
        roots[strip] = LinkStrip(pixels, width, strips.First(strip), strips.End(strip), joinThreshold);
    });
    BorderForest forest(pixels.data(), width * strips.RowsPerStrip());
    for (int32_t strip = 1; strip < count; ++strip) {
        LinkAcrossBorder(pixels, width, strips, strip, joinThreshold, forest, roots);
    }
    const std::span<const int32_t> outward = forest.PointOutwardPixelsAtRoots();
    // A group's number is the rank of its root (first pixel): each strip's numbers start after
    // the roots of the strips above.
    std::vector<int32_t> firstNumber(static_cast<std::size_t>(count), 0);
    for (int32_t strip = 1; strip < count; ++strip) {
        firstNumber[strip] = firstNumber[strip - 1] + roots[strip - 1];
    }
    const std::vector<int32_t> outwardNumbers =
        NumbersOfOutwardPixels(pixels, width, strips, outward, firstNumber, roots, *pool);
    // Each strip reads and writes only its own records: parents outside it give way to numbers.
    pool->Run(count, [&](int strip) {
        std::optional<OutLineRows> rows = RowsToDraw(pixels, outLine);
        NumberStrip(pixels.data(), width, strips.First(strip), strips.End(strip),
                    firstNumber[strip], outward, outwardNumbers, rows ? &*rows : nullptr);
    });
    if (std::optional<OutLineRows> rows = RowsToDraw(pixels, outLine)) {
        // Each strip's first row against the last one above, now both hold numbers.
        for (int32_t strip = 0; strip < count; ++strip) {
            rows->Draw(strips.First(strip));
        }
    }
    return firstNumber.back() + roots.back();
}

} // namespace dravolin
