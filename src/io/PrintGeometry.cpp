/*
 * Fits an OutLine on a page by comparing the two side ratios after deciding on a quarter turn, and
 * does that turn on a bitmap's pixels.
 */
#include "io/PrintGeometry.h"

#include <algorithm>
#include <cstring>

namespace dravolin {

PrintPlacement PlaceOnPage(int32_t pageWidth, int32_t pageHeight, int32_t outLineWidth,
                           int32_t outLineHeight) {
    PrintPlacement placement;
    const bool pageUpright = pageHeight > pageWidth;
    const bool outLineUpright = outLineHeight > outLineWidth;
    placement.turned = pageUpright != outLineUpright;
    const int32_t w = placement.turned ? outLineHeight : outLineWidth;
    const int32_t h = placement.turned ? outLineWidth : outLineHeight;
    const double xRatio = static_cast<double>(pageWidth) / w;
    const double yRatio = static_cast<double>(pageHeight) / h;
    // The smaller ratio limits. An OutLine of 400 × 300 on a page of 1000 × 2000 is turned to 300
    // × 400; the ratios are 3.33 and 5, so the width fills the page, the height is 1333 and the
    // top is 333.
    if (xRatio >= yRatio) {
        placement.width = static_cast<int32_t>(w * yRatio);
        placement.height = pageHeight;
        placement.left = (pageWidth - placement.width) / 2;
        placement.top = 0;
    } else {
        placement.width = pageWidth;
        placement.height = static_cast<int32_t>(h * xRatio);
        placement.left = 0;
        placement.top = std::max((pageHeight - placement.height) / 2, 0);
    }
    return placement;
}

Bitmap TurnCounterClockwise(const Bitmap& bitmap) {
    const int32_t width = bitmap.Width();
    Bitmap turned(bitmap.Height(), width);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            // A pixel is 3 bytes. At width 4 the pixel x = 3 goes to row 0, so the right edge
            // becomes the top.
            std::memcpy(turned.ScanLine(width - 1 - x) + 3 * y, row + 3 * x, 3);
        }
    }
    return turned;
}

} // namespace dravolin
