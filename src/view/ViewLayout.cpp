/*
 * Works out sizes and scroll bar positions from plain numbers, without touching a widget. The area
 * from ComputeViewArea is the input for ArrangeScrollBars, which settles which bars are needed
 * before PlaceBar fills in their values.
 */
#include "view/ViewLayout.h"

#include <algorithm>

namespace dravolin {

namespace {

// Needs `scaled` above `visible`, which holds wherever a bar is needed. For 1000 and 400 the
// maximum is 600, the steps are 40 and 100, and the page is 601 × 400 ÷ 1000 = 240.
ScrollBarPlacement PlaceBar(int32_t scaled, int32_t visible, int32_t originScreen, int32_t left,
                            int32_t top, int32_t thumb) {
    ScrollBarPlacement bar;
    bar.visible = true;
    bar.minimum = 0;
    bar.maximum = scaled - visible;
    bar.position = std::clamp(originScreen, bar.minimum, bar.maximum);
    bar.left = left;
    bar.top = top;
    bar.length = visible;
    bar.smallChange = visible / 10;
    bar.largeChange = visible / 4;
    // In 64 bits, as the product of two lengths can exceed 32.
    const int64_t page = int64_t{bar.maximum - bar.minimum + 1} * visible / scaled;
    bar.pageSize = std::max(static_cast<int32_t>(page), thumb);
    return bar;
}

} // namespace

ViewArea ComputeViewArea(int32_t availableWidth, int32_t availableHeight, int32_t scaledWidth,
                         int32_t scaledHeight, int32_t vertBarWidth, int32_t horzBarHeight) {
    return {std::min(std::max(availableWidth, 0), scaledWidth + vertBarWidth),
            std::min(std::max(availableHeight, 0), scaledHeight + horzBarHeight)};
}

ViewArrangement ArrangeScrollBars(const ScrollBarInput& in) {
    int32_t w = in.area.width;
    int32_t h = in.area.height;
    bool needVert = false;
    bool needHorz = false;
    // Twice: the room one bar takes can make the other necessary.
    for (int pass = 0; pass < 2; ++pass) {
        // An area of 100 × 100, a scaled image of 200 × 95 and bars of 16: the first pass cuts h
        // to 95, then the horizontal bar leaves 79. Only the second pass sees that this is too low
        // and adds the vertical bar.
        if (h >= in.scaledHeight) {
            h = in.scaledHeight;
        } else if (!needVert) {
            needVert = true;
            w = std::max(w - in.vertBarWidth, 0);
        }
        if (w >= in.scaledWidth) {
            w = in.scaledWidth;
        } else if (!needHorz) {
            needHorz = true;
            // Never below nothing: a picture reduced to no height must not ask for a vertical bar.
            h = std::max(h - in.horzBarHeight, 0);
        }
    }
    ViewArrangement arrangement;
    arrangement.pictureWidth = w;
    arrangement.pictureHeight = h;
    // Placed only now, when w and h are final; a bar not needed keeps its default, invisible.
    if (needVert) {
        arrangement.vertical = PlaceBar(in.scaledHeight, h, in.originScreenY, in.pictureLeft + w,
                                        in.pictureTop, in.thumb);
    }
    if (needHorz) {
        arrangement.horizontal = PlaceBar(in.scaledWidth, w, in.originScreenX, in.pictureLeft,
                                          in.pictureTop + h, in.thumb);
    }
    return arrangement;
}

} // namespace dravolin
