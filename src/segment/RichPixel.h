#pragma once

#include <cstdint>
#include <type_traits>

namespace dravolin {

// How an OutLine pixel came to be: it follows the group borders, or a hand set it.
// The values are stored in project files.
enum EditState : uint8_t {
    esErased = 0,
    esAuto = 1,
    esDrawn = 2,
};

inline constexpr int32_t kNoGroup = -1;

// One pixel of the colour image with its group and edit state. Exactly 8 bytes with no padding:
// project files hold these records byte for byte (little-endian), and the colour bytes stand in
// the order of a 24-bit bitmap row, so a pixel moves between row and record unchanged.
#pragma pack(push, 1)
struct RichPixel {
    int32_t group = kNoGroup;
    uint8_t editState = esAuto;
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;

    friend bool operator==(const RichPixel&, const RichPixel&) = default;
};
#pragma pack(pop)

static_assert(sizeof(RichPixel) == 8, "RichPixel is stored byte for byte in project files");
static_assert(std::is_trivially_copyable_v<RichPixel>);

// The squared colour distance of two pixels: 0 to 195075 (3 × 255²).
inline int32_t ColorDistance(const RichPixel& a, const RichPixel& b) {
    const int32_t dr = int32_t{a.red} - b.red;
    const int32_t dg = int32_t{a.green} - b.green;
    const int32_t db = int32_t{a.blue} - b.blue;
    return dr * dr + dg * dg + db * db;
}

inline constexpr int32_t kLargestColorDistance = 3 * 255 * 255;

} // namespace dravolin
