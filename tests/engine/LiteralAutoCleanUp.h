#pragma once

// AutoCleanUp exactly as first described: every pass sweeps the whole interior, writes its
// decisions into a scratch bitmap and copies the interior back. Kept only as the oracle for the
// engine, which visits just the hand-drawn pixels.

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <cstring>
#include <span>

namespace dravolin::oracle {

inline bool BlackAt(const Bitmap& outLine, int32_t x, int32_t y) {
    return outLine.ScanLine(y)[3 * x] == 0;
}

// dx, dy: the side that must be white (top: 0, −1).
template <class Decide>
int32_t LiteralPass(Bitmap& outLine, std::span<RichPixel> pixels, Bitmap& scratch, Decide decide) {
    const int32_t w = outLine.Width(), h = outLine.Height();
    int32_t count = 0;
    for (int32_t y = 1; y + 1 < h; ++y) {
        for (int32_t x = 1; x + 1 < w; ++x) {
            bool black = BlackAt(outLine, x, y);
            if (black && decide(x, y, pixels[y * w + x])) {
                black = false;
            }
            std::memset(scratch.ScanLine(y) + 3 * x, black ? 0 : 255, 3);
            count += black;
        }
    }
    for (int32_t y = 1; y + 1 < h; ++y) {
        std::memcpy(outLine.ScanLine(y) + 3, scratch.ScanLine(y) + 3, static_cast<std::size_t>(w - 2) * 3);
    }
    return count;
}

inline int32_t LiteralAutoCleanUp(Bitmap& outLine, std::span<RichPixel> pixels) {
    if (outLine.Width() < 3 || outLine.Height() < 3) {
        return 2;
    }
    Bitmap scratch(outLine.Width(), outLine.Height());
    const int32_t sides[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    int32_t previous = 1, passes = 0;
    for (;;) {
        const int32_t dx = sides[passes % 4][0], dy = sides[passes % 4][1];
        const int32_t count = LiteralPass(outLine, pixels, scratch, [&](int32_t x, int32_t y, RichPixel& pixel) {
            if (pixel.editState == esAuto) {
                return false;
            }
            const auto b = [&](int32_t ox, int32_t oy) { return BlackAt(outLine, x + ox, y + oy); };
            // White side (dx, dy), black side opposite, sides (dy, dx) and (−dy, −dx).
            const bool behind1 = b(dy - dx, dx - dy), behind2 = b(-dy - dx, -dx - dy);
            const bool remove = !b(dx, dy) && b(-dx, -dy) && (!b(dy, dx) || behind1) &&
                                (!b(-dy, -dx) || behind2) && (behind1 || behind2);
            if (remove) {
                pixel.editState = esErased;
            }
            return remove;
        });
        ++passes;
        if (count == previous) {
            break;
        }
        previous = count;
    }
    LiteralPass(outLine, pixels, scratch, [&](int32_t x, int32_t y, RichPixel& pixel) {
        for (int32_t oy = -1; oy <= 1; ++oy) {
            for (int32_t ox = -1; ox <= 1; ++ox) {
                if ((ox != 0 || oy != 0) && BlackAt(outLine, x + ox, y + oy)) {
                    return false;
                }
            }
        }
        pixel.editState = pixel.editState == esAuto ? esErased : esAuto;
        return true;
    });
    return passes;
}

} // namespace dravolin::oracle
