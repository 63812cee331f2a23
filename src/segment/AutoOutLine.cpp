/*
 * Grows the regions and paints the OutLine on the shared thread pool, then removes specks from the
 * painted result; the count returned is the growing's, taken before that removal.
 */
#include "segment/AutoOutLine.h"

#include "segment/RegionGrowing.h"
#include "segment/SpeckRemoval.h"

namespace dravolin {

int32_t ComputeAutoOutLine(std::span<RichPixel> pixels, int32_t width, int32_t height,
                           int32_t joinThreshold, BitmapSlot& outLine, int32_t smallestPiece) {
    SizeBitmapToBeFilled(outLine, width, height);
    ThreadPool& pool = ThreadPool::Shared();
    const int32_t groupCount = GrowRegions(pixels, width, height, joinThreshold, &pool, &*outLine);
    RemoveSpecks(pixels, *outLine, smallestPiece);
    return groupCount;
}

} // namespace dravolin
