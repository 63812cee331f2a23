#include "io/Orientation.h"

#include <cstring>

namespace dravolin {

namespace {

// Where the upright picture's pixel (x, y) lies in the stored picture of width w and height h.
struct Source {
    int32_t x, y;
};

Source SourceOf(int32_t orientation, int32_t x, int32_t y, int32_t w, int32_t h) {
    switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
    }
}

} // namespace

Bitmap Upright(Bitmap stored, int32_t orientation) {
    if (orientation < 2 || orientation > 8) {
        return stored;
    }
    const int32_t w = stored.Width();
    const int32_t h = stored.Height();
    const bool swaps = orientation >= 5;
    Bitmap upright = Bitmap::ToBeFilled(swaps ? h : w, swaps ? w : h);
    for (int32_t y = 0; y < upright.Height(); ++y) {
        uint8_t* row = upright.ScanLine(y);
        for (int32_t x = 0; x < upright.Width(); ++x) {
            const Source from = SourceOf(orientation, x, y, w, h);
            std::memcpy(row + 3 * x, stored.ScanLine(from.y) + 3 * from.x, 3);
        }
    }
    return upright;
}

} // namespace dravolin
