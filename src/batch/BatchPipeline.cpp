/*
 * Takes a decoded picture to its grown OutLine, and regrows it when the sensitivity changes. Both
 * steps share one OutLineWork: the records and the largest colour distance are filled once, and
 * each join threshold is worked out from that distance, so RunOpenImagePipeline must come before
 * ApplySensitivity.
 */
#include "batch/BatchPipeline.h"

#include "segment/AutoOutLine.h"
#include "segment/JoinThreshold.h"
#include "segment/PixelRecords.h"

namespace dravolin {

namespace {

void GrowOutLine(OutLineWork& work) {
    work.pixGroupCount = ComputeAutoOutLine(work.richPixels, work.width, work.height,
                                            work.joinThreshold, work.outLineImage, work.smallestPiece);
}

} // namespace

OutLineWork RunOpenImagePipeline(Bitmap colorImage, int32_t previousMaxColorDistance,
                                 int32_t smallestPiece) {
    OutLineWork work;
    work.smallestPiece = smallestPiece;
    const int32_t width = work.width = colorImage.Width();
    const int32_t height = work.height = colorImage.Height();
    work.richPixels = PixelsFromImage(colorImage);
    colorImage = Bitmap(); // three bytes a pixel less for the growing and the outputs
    const int32_t measured = MeasureMaxColorDistance(work.richPixels, width, height);
    work.maxColorDistance = measured > 0 ? measured : previousMaxColorDistance;
    work.sensitivity = kOpenImageSensitivity;
    work.joinThreshold = ComputeJoinThreshold(work.sensitivity, work.maxColorDistance);
    GrowOutLine(work);
    return work;
}

void ApplySensitivity(OutLineWork& work, int64_t value) {
    const int32_t previousThreshold = work.joinThreshold;
    work.sensitivity = ClampSensitivity(value);
    work.joinThreshold = ComputeJoinThreshold(work.sensitivity, work.maxColorDistance);
    // Asking for 500 when the sensitivity is already 100 clamps to 100 again and gives the same
    // threshold, so the OutLine already held is kept.
    if (work.joinThreshold != previousThreshold) {
        GrowOutLine(work);
    }
}

} // namespace dravolin
