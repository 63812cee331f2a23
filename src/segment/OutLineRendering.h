#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"
#include "segment/ThreadPool.h"

#include <span>

namespace dravolin {

// Paints the OutLine black from the records: an esAuto pixel where its group differs from that of
// its upper-left, upper, upper-right or left neighbour, an esDrawn pixel always. Only inner pixels
// (rows 1 to H − 2, columns 1 to W − 2) are visited; nothing is ever whitened, so the caller
// clears the OutLine first. `outLine` and `pixels` share the image's width and height. With a
// pool the rows are drawn in strips, one a thread; each row depends only on the records.
void DrawOutLine(std::span<const RichPixel> pixels, Bitmap& outLine, ThreadPool* pool = nullptr);

} // namespace dravolin
