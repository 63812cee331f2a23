#pragma once

#include <cstdint>

namespace dravolin {

// Where a scroll bar goes and what it offers, in screen pixels of the scaled image.
struct ScrollBarPlacement {
    bool visible = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t position = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t length = 0; // the height of the vertical bar, the width of the horizontal one
    int32_t smallChange = 0;
    int32_t largeChange = 0;
    int32_t pageSize = 0;

    friend bool operator==(const ScrollBarPlacement&, const ScrollBarPlacement&) = default;
};

struct ViewArrangement {
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    ScrollBarPlacement vertical;
    ScrollBarPlacement horizontal;
};

// The room the picture and its scroll bars get: the available space, but no more than the scaled
// image with a bar beside and below it. A negative available space counts as none.
struct ViewArea {
    int32_t width = 0;
    int32_t height = 0;
};
ViewArea ComputeViewArea(int32_t availableWidth, int32_t availableHeight, int32_t scaledWidth,
                         int32_t scaledHeight, int32_t vertBarWidth, int32_t horzBarHeight);

struct ScrollBarInput {
    ViewArea area;
    int32_t scaledWidth = 0;
    int32_t scaledHeight = 0;
    int32_t vertBarWidth = 0;
    int32_t horzBarHeight = 0;
    int32_t thumb = 0; // the smallest page size a bar shows
    int32_t pictureLeft = 0;
    int32_t pictureTop = 0;
    int32_t originScreenX = 0; // the view origin scaled to screen pixels
    int32_t originScreenY = 0;
};

// Which bars are needed and how they sit: a bar shows exactly where the picture is narrower or
// lower than the scaled image. The height is settled first, so a needed horizontal bar always
// brings the vertical one (its height is taken off a picture already cut to the image). Bars
// hug the picture's right and bottom edges; page size = range × visible ÷ scaled, at least thumb.
ViewArrangement ArrangeScrollBars(const ScrollBarInput& input);

} // namespace dravolin
