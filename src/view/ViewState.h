#pragma once

#include "view/ZoomMapping.h"

#include <cstdint>

namespace dravolin {

// What the window shows of the picture: the zoom, and the image pixel at the top-left corner of
// the picture control (the origin). The mappings here are the only conversions between screen
// and image coordinates.
struct ViewState {
    Zoom zoom;
    int32_t originX = 0;
    int32_t originY = 0;

    int32_t ImageToScreenLength(int32_t length) const { return zoom.ImageToScreenLength(length); }
    int32_t ScreenToImageX(int32_t x) const { return zoom.ScreenToImage(x, originX); }
    int32_t ScreenToImageY(int32_t y) const { return zoom.ScreenToImage(y, originY); }
    int32_t ImageToScreenX(int32_t x) const { return zoom.ImageToScreen(x, originX); }
    int32_t ImageToScreenY(int32_t y) const { return zoom.ImageToScreen(y, originY); }
};

} // namespace dravolin
