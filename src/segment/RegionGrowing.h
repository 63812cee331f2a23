#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"
#include "segment/ThreadPool.h"

#include <cstdint>
#include <span>

namespace dravolin {

// Divides the image into groups: the sets of pixels connected through chains of neighbouring
// pairs (side by side or diagonal) whose colour distance is less than joinThreshold. Groups are
// numbered 0, 1, 2 … in the row-major order of their first pixel. Writes every record's group and
// returns the number of groups; colours and edit states are untouched.
//
// Linear in the pixel count and without extra memory: one union–find scan over the earlier
// neighbours keeps each pixel's parent in its group field, then one pass turns parents into
// group numbers. `pixels` holds width × height records, both at least 1.
//
// With a pool, horizontal strips are linked on its threads, then joined across their borders,
// then numbered strip by strip; the result is the same for any number of threads.
//
// With an OutLine (of the image's size) the groups are drawn on it as DrawOutLine draws them on a
// white page, every pixel written: each row right after its numbers are made, while its records
// are in the cache (a strip's first row once the strip above is numbered).
int32_t GrowRegions(std::span<RichPixel> pixels, int32_t width, int32_t height,
                    int32_t joinThreshold, ThreadPool* pool = nullptr, Bitmap* outLine = nullptr);

} // namespace dravolin
