#pragma once

#include <cstdint>

namespace dravolin {

// The whole-number zoom: magnifying repeats each image pixel over factor × factor screen pixels,
// reducing shows every factor-th image pixel. (true, 1) and (false, 1) both show 100 %.
// All arithmetic is 32-bit with divisions truncating toward zero.
struct Zoom {
    bool magnifies = true;
    int32_t factor = 1; // at least 1

    // A length in image pixels (a width or height) in screen pixels.
    int32_t ImageToScreenLength(int32_t length) const {
        return magnifies ? length * factor : length / factor;
    }
    // The image coordinate shown at screen coordinate s, with `origin` at screen 0.
    int32_t ScreenToImage(int32_t s, int32_t origin) const {
        return magnifies ? s / factor + origin : s * factor + origin;
    }
    // The screen coordinate of image coordinate i, with `origin` at screen 0.
    int32_t ImageToScreen(int32_t i, int32_t origin) const {
        return magnifies ? (i - origin) * factor : (i - origin) / factor;
    }
    // The percentage shown in the status bar: at least 1.
    int32_t Percent() const;

    // One step in or out along …, 33 %, 50 %, 100 %, 200 %, 300 %, …
    Zoom In() const;
    Zoom Out() const;

    friend bool operator==(const Zoom&, const Zoom&) = default;
};

// The largest zoom step at which a picture of width × height image pixels fits whole in an area
// of areaWidth × areaHeight screen pixels; 100 % for an empty picture or area.
Zoom FitZoom(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight);

} // namespace dravolin
