#pragma once

#include "io/Bitmap.h"

#include <cstdint>

namespace dravolin {

// How many OutLine pixels each side of a line must grow by for a one-pixel line to be
// `weightMm` thick when one OutLine pixel measures `pixelMm` on paper: 0 when lines are
// already that thick, or when `weightMm` is 0 (as traced).
int32_t ThickeningRadius(double weightMm, double pixelMm);

// The OutLine with every black pixel grown to a black square of side 2 × radius + 1 (a
// dilation), white elsewhere. Two passes (rows, then columns), each linear in the pixels
// whatever the radius.
Bitmap ThickenLines(const Bitmap& outLine, int32_t radius);

} // namespace dravolin
