#pragma once

#include "segment/RichPixel.h"

#include <cstdint>
#include <vector>

namespace dravolin {

// The distance tests between a pixel and its earlier neighbours (left, upper-left, upper,
// upper-right), a whole row at a time. The colours of a row are copied once into planes of
// 16-bit values, so the tests run as vector loops (with AVX-512 or AVX2 where the processor has
// it).

enum SimilarNeighbour : uint8_t {
    kLeft = 1,
    kUpLeft = 2,
    kUp = 4,
    kUpRight = 8,
};

struct ColourPlanes {
    std::vector<uint16_t> red, green, blue;

    explicit ColourPlanes(int32_t width) : red(width), green(width), blue(width) {}
    void Load(const RichPixel* row, int32_t width);
};

// flags[x] gets the SimilarNeighbour bits of every earlier neighbour of pixel x whose colour
// distance is less than joinThreshold. `above` is null for the top row.
void MarkSimilarNeighbours(const ColourPlanes& row, const ColourPlanes* above, int32_t width,
                           int32_t joinThreshold, uint8_t* flags);

// The largest colour distance between a pixel of the row and any of its earlier neighbours.
int32_t LargestNeighbourDistance(const ColourPlanes& row, const ColourPlanes* above,
                                 int32_t width);

} // namespace dravolin
