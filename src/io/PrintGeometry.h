#pragma once

#include "io/Bitmap.h"

#include <cstdint>

namespace dravolin {

// Where the OutLine goes on a printed page, in printer pixels of the printable area.
struct PrintPlacement {
    bool turned = false; // a quarter turn counter-clockwise first
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const PrintPlacement&, const PrintPlacement&) = default;
};

// Fits an OutLine of outLineWidth × outLineHeight on a page of pageWidth × pageHeight (both at
// least 1), as large as it goes without distortion, centred. When one of page and OutLine is
// upright (taller than wide) and the other is not, the OutLine is turned first; a square counts
// as lying. The side that limits fills the page: the height (ties included) with the width
// centred, or the width with the height centred. Scales in double precision, sizes truncated.
PrintPlacement PlaceOnPage(int32_t pageWidth, int32_t pageHeight, int32_t outLineWidth,
                           int32_t outLineHeight);

// The bitmap turned a quarter turn counter-clockwise: pixel (x, y) goes to (y, width − 1 − x).
Bitmap TurnCounterClockwise(const Bitmap& bitmap);

} // namespace dravolin
