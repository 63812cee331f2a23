#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <vector>

namespace dravolin {

// One image taken through the open-image pipeline, as the window holds it after opening the image.
// The colours live on in the records only: the decoded picture is let go once they are filled.
struct OutLineWork {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<RichPixel> richPixels;
    int32_t pixGroupCount = 0;
    BitmapSlot outLineImage;
    int32_t sensitivity = 50;
    int32_t joinThreshold = 0;
    int32_t maxColorDistance = kLargestColorDistance;
    int32_t smallestPiece = 0; // Remove Specks below this size (0: off)
};

inline constexpr int32_t kOpenImageSensitivity = 50;

// What opening the image in a freshly started window does: records with the image's colours,
// every pixel esAuto, the largest neighbour distance measured (an image of one colour keeps
// previousMaxColorDistance), sensitivity 50, and the automatic OutLine grown and painted.
// `smallestPiece` removes the specks below that size after every drawing (0: none).
OutLineWork RunOpenImagePipeline(Bitmap colorImage,
                                 int32_t previousMaxColorDistance = kLargestColorDistance,
                                 int32_t smallestPiece = 0);

// What typing a number into the sensitivity box does: clamps it to 1–100, recomputes the join
// threshold and, when the threshold changed, grows and paints the automatic OutLine anew.
void ApplySensitivity(OutLineWork& work, int64_t value);

} // namespace dravolin
