#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <span>

namespace dravolin {

// Paints white every 8-connected piece of black OutLine pixels that has fewer than
// `smallestPiece` pixels, none of them hand-drawn (esDrawn): the specks a texture leaves. A piece
// with a hand-drawn pixel stays whole. Edit states are not changed, so the next drawing of the
// OutLine brings the specks back for the next removal to judge. 0 or less: nothing is removed.
// `pixels` and `outLine` share the image's size. Time in proportion to the pixels, each black one
// visited once.
void RemoveSpecks(std::span<const RichPixel> pixels, Bitmap& outLine, int32_t smallestPiece);

} // namespace dravolin
