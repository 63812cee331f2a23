#include "view/ZoomMapping.h"

#include <algorithm>

namespace dravolin {

int32_t Zoom::Percent() const {
    return std::max(magnifies ? factor * 100 : 100 / factor, 1);
}

Zoom Zoom::In() const {
    if (magnifies) {
        return {true, factor + 1};
    }
    return factor == 1 ? Zoom{true, 2} : Zoom{false, factor - 1};
}

Zoom Zoom::Out() const {
    if (!magnifies) {
        return {false, factor + 1};
    }
    return factor == 1 ? Zoom{false, 2} : Zoom{true, factor - 1};
}

Zoom FitZoom(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight) {
    if (width < 1 || height < 1 || areaWidth < 1 || areaHeight < 1) {
        return {};
    }
    const auto fits = [&](Zoom zoom) {
        return zoom.ImageToScreenLength(width) <= areaWidth &&
               zoom.ImageToScreenLength(height) <= areaHeight;
    };
    Zoom zoom;
    if (fits(zoom)) {
        // Each step in adds a whole picture's length, so this ends by the area's size.
        while (fits(zoom.In())) {
            zoom = zoom.In();
        }
        return zoom;
    }
    // Each step out shows every next pixel: by the picture's length it fits.
    while (!fits(zoom)) {
        zoom = zoom.Out();
    }
    return zoom;
}

} // namespace dravolin
