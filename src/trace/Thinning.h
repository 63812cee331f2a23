#pragma once

#include "io/Bitmap.h"

#include <cstdint>
#include <vector>

namespace dravolin {

// One byte a pixel, row by row: 1 where the OutLine is black, 0 where it is white.
std::vector<uint8_t> BlackMask(const Bitmap& outLine);

// Thins the black pixels of `mask` (width × height, 1 black, 0 white) to their middle lines by
// Zhang and Suen's two-step thinning: lines keep their ends and their connections, a one-pixel
// line stays as it is. Leaves 1 on the middle lines and 0 elsewhere. Each pass looks only at
// pixels whose neighbourhood changed, so the time grows with the black pixels and the thickness.
void ThinToMiddleLines(std::vector<uint8_t>& mask, int32_t width, int32_t height);

// Holes of fewer than `smallest` white pixels (4-connected, closed in by black, not at the edge)
// turn black in `mask` (width × height, 1 black, 0 white).
void FillSmallHoles(std::vector<uint8_t>& mask, int32_t width, int32_t height, int smallest);

} // namespace dravolin
