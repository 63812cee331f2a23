/*
 * Compares each pixel with its left neighbour and the three above it by squared colour distance,
 * either marking the close ones as bits or keeping the largest distance. The caller first loads a
 * row's colours into planes; the two public functions then run vector loops over the inner columns
 * and guarded scalar code at the first and last column. The top row has no row above it and takes
 * a scalar path of its own. No state is kept between calls, so both rows must be loaded
 * beforehand.
 */
#include "segment/NeighbourDistances.h"

#include "segment/VectorClones.h"

#include <algorithm>

namespace dravolin {

namespace {

// Bare pointers into the vectors of a ColourPlanes, cheap to pass by value into the loops. They
// own nothing, so the vectors must outlive them and keep their size.
struct Planes {
    const uint16_t* red;
    const uint16_t* green;
    const uint16_t* blue;

    explicit Planes(const ColourPlanes& planes)
        : red(planes.red.data()), green(planes.green.data()), blue(planes.blue.data()) {}
};

// The subtraction happens in int, so a negative difference survives until squaring drops its sign.
// With 8-bit colours the largest result is 3 × 255² = 195075, far inside int32_t.
inline int32_t Distance(Planes a, int32_t i, Planes b, int32_t j) {
    const int32_t dr = a.red[i] - b.red[j];
    const int32_t dg = a.green[i] - b.green[j];
    const int32_t db = a.blue[i] - b.blue[j];
    return dr * dr + dg * dg + db * db;
}

// One pixel with every neighbour test guarded, for the first and last column and tiny rows.
uint8_t SimilarAt(Planes row, const Planes* above, int32_t x, int32_t width, int32_t threshold) {
    uint8_t flags = 0;
    if (x > 0 && Distance(row, x, row, x - 1) < threshold) {
        flags |= kLeft;
    }
    if (above != nullptr) {
        if (x > 0 && Distance(row, x, *above, x - 1) < threshold) {
            flags |= kUpLeft;
        }
        if (Distance(row, x, *above, x) < threshold) {
            flags |= kUp;
        }
        if (x + 1 < width && Distance(row, x, *above, x + 1) < threshold) {
            flags |= kUpRight;
        }
    }
    return flags;
}

int32_t LargestAt(Planes row, const Planes* above, int32_t x, int32_t width) {
    int32_t largest = x > 0 ? Distance(row, x, row, x - 1) : 0;
    if (above != nullptr) {
        largest = std::max(largest, Distance(row, x, *above, x));
        if (x > 0) {
            largest = std::max(largest, Distance(row, x, *above, x - 1));
        }
        if (x + 1 < width) {
            largest = std::max(largest, Distance(row, x, *above, x + 1));
        }
    }
    return largest;
}

DRAVOLIN_VECTOR_CLONES
void LoadRow(const RichPixel* row, int32_t width, uint16_t* red, uint16_t* green, uint16_t* blue) {
    for (int32_t x = 0; x < width; ++x) {
        red[x] = row[x].red;
        green[x] = row[x].green;
        blue[x] = row[x].blue;
    }
}

// flags[x] for the inner pixels of the row, `similar` telling one pair of pixels.
template <typename Similar>
inline void MarkInnerWith(Planes row, Planes above, int32_t width, uint8_t* flags, Similar similar) {
    for (int32_t x = 1; x + 1 < width; ++x) {
        // Each test gives 0 or 1, and its shift puts it at the bit of kLeft, kUpLeft, kUp or
        // kUpRight, so the enum's values and this order must change together. Left and upper
        // similar gives 1 | 1 << 2 = 5. Joining with | rather than || computes all four tests
        // without a branch.
        flags[x] = static_cast<uint8_t>(similar(row, x, row, x - 1) | similar(row, x, above, x - 1) << 1 |
                                        similar(row, x, above, x) << 2 | similar(row, x, above, x + 1) << 3);
    }
}

DRAVOLIN_VECTOR_CLONES
void MarkInner(Planes row, Planes above, int32_t width, int32_t threshold, uint8_t* flags) {
    MarkInnerWith(row, above, width, flags, [threshold](Planes a, int32_t i, Planes b, int32_t j) {
        return static_cast<int>(Distance(a, i, b, j) < threshold);
    });
}

// The same distance in 16 bits, held at 65535 when larger: twice the pixels a vector instruction
// and no 32-bit multiplications. Exact for any threshold up to 65535.
inline uint16_t AbsoluteDifference(uint16_t a, uint16_t b) { return a > b ? a - b : b - a; }
// A wrapped sum is smaller than either operand, which is how overflow shows: 40000 + 40000 wraps
// to 14464, below 40000, so 65535 is given.
inline uint16_t SaturatingSum(uint16_t a, uint16_t b) {
    const auto sum = static_cast<uint16_t>(a + b);
    return sum < a ? uint16_t{0xFFFF} : sum;
}
// A difference of 8-bit colours squared is at most 65025 and fits 16 bits, so only the sums can
// overflow.
inline uint16_t Distance16(Planes a, int32_t i, Planes b, int32_t j) {
    const uint16_t dr = AbsoluteDifference(a.red[i], b.red[j]);
    const uint16_t dg = AbsoluteDifference(a.green[i], b.green[j]);
    const uint16_t db = AbsoluteDifference(a.blue[i], b.blue[j]);
    return SaturatingSum(SaturatingSum(static_cast<uint16_t>(dr * dr), static_cast<uint16_t>(dg * dg)),
                         static_cast<uint16_t>(db * db));
}

DRAVOLIN_VECTOR_CLONES
void MarkInner16(Planes row, Planes above, int32_t width, uint16_t threshold, uint8_t* flags) {
    MarkInnerWith(row, above, width, flags, [threshold](Planes a, int32_t i, Planes b, int32_t j) {
        return static_cast<int>(Distance16(a, i, b, j) < threshold);
    });
}

DRAVOLIN_VECTOR_CLONES
int32_t LargestInner(Planes row, Planes above, int32_t width) {
    int32_t largest = 0;
    for (int32_t x = 1; x + 1 < width; ++x) {
        const int32_t near = std::max(Distance(row, x, row, x - 1), Distance(row, x, above, x - 1));
        const int32_t far = std::max(Distance(row, x, above, x), Distance(row, x, above, x + 1));
        largest = std::max(largest, std::max(near, far));
    }
    return largest;
}

} // namespace

void ColourPlanes::Load(const RichPixel* row, int32_t width) {
    LoadRow(row, width, red.data(), green.data(), blue.data());
}

void MarkSimilarNeighbours(const ColourPlanes& row, const ColourPlanes* above, int32_t width,
                           int32_t joinThreshold, uint8_t* flags) {
    const Planes planes(row);
    if (above == nullptr) {
        for (int32_t x = 0; x < width; ++x) {
            flags[x] = SimilarAt(planes, nullptr, x, width, joinThreshold);
        }
        return;
    }
    const Planes upper(*above);
    // A held distance of 65535 is not below a threshold in this range, so both versions agree.
    // Above it, at 100000 say, held distances would pass as similar, so the 32-bit loop is needed.
    if (joinThreshold <= 0xFFFF) {
        MarkInner16(planes, upper, width, static_cast<uint16_t>(joinThreshold), flags);
    } else {
        MarkInner(planes, upper, width, joinThreshold, flags);
    }
    // The inner loops skip these two columns, whose neighbours would partly lie outside the row.
    // In a row of one pixel both calls write the same flags.
    flags[0] = SimilarAt(planes, &upper, 0, width, joinThreshold);
    flags[width - 1] = SimilarAt(planes, &upper, width - 1, width, joinThreshold);
}

int32_t LargestNeighbourDistance(const ColourPlanes& row, const ColourPlanes* above,
                                 int32_t width) {
    const Planes planes(row);
    if (above == nullptr) {
        int32_t largest = 0;
        for (int32_t x = 1; x < width; ++x) {
            largest = std::max(largest, Distance(planes, x, planes, x - 1));
        }
        return largest;
    }
    const Planes upper(*above);
    const int32_t edges = std::max(LargestAt(planes, &upper, 0, width),
                                   LargestAt(planes, &upper, width - 1, width));
    return std::max(edges, LargestInner(planes, upper, width));
}

} // namespace dravolin
