#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <span>

namespace dravolin {

// Thins thick hand-drawn strokes of the OutLine to one-pixel lines, then clears lone pixels.
//
// Thinning passes peel one side each, in the order top, right, bottom, left, top, …: a black,
// non-automatic interior pixel is removed (made white and esErased) when the neighbour on that
// side is white, the opposite one black, the stroke stays connected around it and it is not the
// end of a one-pixel line. Every pass decides from the OutLine as it stood when the pass began.
// The run stops at the first pass that leaves as many black interior pixels as the pass before
// it (the count starts at 1). The lone-pixel pass then whitens every black interior pixel with
// no black neighbour: an automatic one becomes esErased, a hand-drawn one esAuto again.
//
// Only interior pixels (rows 1 to H − 2, columns 1 to W − 2) are judged or changed. Automatic
// pixels are never thinned. `pixels` holds one record per OutLine pixel. Gives the number of
// thinning passes run. Each pass costs the number of hand-drawn black pixels, not the image.
int32_t AutoCleanUp(Bitmap& outLine, std::span<RichPixel> pixels);

} // namespace dravolin
