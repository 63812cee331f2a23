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

// Paints `rect` towards `state` (esDrawn: black, esErased: white). A pixel already in that state
// is skipped; an automatic pixel whose colour already matches stays automatic, so it keeps
// following the sensitivity; every other pixel takes the brush's colour and state.
// `pixels` and `outLine` share the image's size; `rect` lies inside it.
void PaintBrushRect(std::span<RichPixel> pixels, Bitmap& outLine, ImageRect rect, EditState state);

} // namespace dravolin
