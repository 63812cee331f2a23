#include "segment/AutoOutLine.h"

#include "segment/OutLineRendering.h"
#include "segment/RegionGrowing.h"

namespace dravolin {

int32_t ComputeAutoOutLine(std::span<RichPixel> pixels, int32_t width, int32_t height,
                           int32_t joinThreshold, BitmapSlot& outLine) {
    MakeWhiteBitmap(outLine, width, height);
    const int32_t groupCount = GrowRegions(pixels, width, height, joinThreshold, &ThreadPool::Shared());
    DrawOutLine(pixels, *outLine);
    return groupCount;
}

} // namespace dravolin
