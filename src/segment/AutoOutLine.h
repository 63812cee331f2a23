#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <span>

namespace dravolin {

// The automatic OutLine: draws the OutLine anew at the image's size (creating it when the slot is
// empty or of another size): grows the groups at joinThreshold and paints their borders and the
// hand edits, black on white. Edit states and colours are kept; then removes the specks smaller
// than `smallestPiece` (0: none, RemoveSpecks). Returns the number of groups.
int32_t ComputeAutoOutLine(std::span<RichPixel> pixels, int32_t width, int32_t height,
                           int32_t joinThreshold, BitmapSlot& outLine, int32_t smallestPiece = 0);

} // namespace dravolin
