#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <span>

namespace dravolin {

// Thinning thick hand-drawn strokes of the OutLine to one-pixel lines, and clearing lone pixels.
// Only interior pixels (rows 1 to H − 2, columns 1 to W − 2) are judged or changed; every pass
// decides from the OutLine as it stood when the pass began, writing its result into `scratch`
// (made W × H on first use and shared by all passes of a run) and copying it back.

// The side a thinning pass peels: a black, non-automatic pixel is removed (made white and
// esErased) when the neighbour on that side is white, the opposite one black, the stroke stays
// connected around it and it is not the end of a one-pixel line.
enum class StrokeSide { Top, Right, Bottom, Left };

// One thinning pass; gives the number of black interior pixels afterwards, automatic ones
// included.
int32_t ThinEdge(StrokeSide side, Bitmap& outLine, std::span<RichPixel> pixels, BitmapSlot& scratch);

// Clears every black interior pixel whose eight neighbours are all white: an automatic one
// becomes esErased, a hand-drawn one esAuto again.
void RemoveLonePixels(Bitmap& outLine, std::span<RichPixel> pixels, BitmapSlot& scratch);

// The whole command: passes top, right, bottom, left, … until a pass leaves as many black
// pixels as the one before it (the count starts at 1), then the lone-pixel pass. Gives the
// number of thinning passes run.
int32_t AutoCleanUp(Bitmap& outLine, std::span<RichPixel> pixels);

} // namespace dravolin
