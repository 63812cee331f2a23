#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <span>

namespace dravolin {

// An inclusive rectangle of image pixels; empty when left > right or top > bottom.
struct ImageRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;

    bool IsEmpty() const { return left > right || top > bottom; }
    friend bool operator==(const ImageRect&, const ImageRect&) = default;
};

// The brush's square of side 2 × radius + 1 around image point (x, y), clipped to an image of
// width × height. A square wholly outside the image gives an empty rectangle.
ImageRect BrushSquare(int32_t x, int32_t y, int32_t radius, int32_t width, int32_t height);

// How the brush treats an automatic pixel that already has its colour.
enum class OverLines {
    Follow, // it stays automatic, so it keeps following the sensitivity
    Keep,   // drawing over an automatic black pixel makes it drawn: it survives a regrowth
};

// Paints `rect` towards `state` (esDrawn: black, esErased: white). A pixel already in that state
// is skipped; an automatic pixel whose colour already matches stays automatic (unless drawing
// keeps lines, see OverLines); every other pixel takes the brush's colour and state.
// `pixels` and `outLine` share the image's size; `rect` lies inside it.
void PaintBrushRect(std::span<RichPixel> pixels, Bitmap& outLine, ImageRect rect, EditState state,
                    OverLines overLines = OverLines::Follow);

// Calls visit(x, y) for each pixel of the 8-connected line from (x0, y0) to (x1, y1), both ends
// included, in order: the brush positions between two a drag reported (Bresenham's walk).
template <class Visit>
void WalkSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit) {
    const int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int32_t dy = y1 > y0 ? y0 - y1 : y1 - y0; // ≤ 0
    const int32_t stepX = x0 < x1 ? 1 : -1;
    const int32_t stepY = y0 < y1 ? 1 : -1;
    int64_t error = int64_t{dx} + dy;
    for (;;) {
        visit(x0, y0);
        if (x0 == x1 && y0 == y1) {
            return;
        }
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
}

} // namespace dravolin
