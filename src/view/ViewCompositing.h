#pragma once

#include "io/Bitmap.h"
#include "view/ZoomMapping.h"

#include <cstdint>

namespace dravolin {

enum ViewMode : uint8_t {
    vmImageAlone = 0,
    vmImageWithOutLine = 1,
    vmOutLineAlone = 2,
    vmColours = 3, // the regions in their colours with their borders: a colour source and lines
};

// An inclusive rectangle of screen pixels: left, top, right and bottom all belong to it.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;

    bool IsEmpty() const { return left > right || top > bottom; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ViewOrigin {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const ViewOrigin&, const ViewOrigin&) = default;
};

// Pulls the origin back so that screen column `right` and row `bottom` map inside an image of
// width × height; an origin already far enough left and up is kept.
ViewOrigin KeepOriginInsideImage(ViewOrigin origin, Zoom zoom, int32_t right, int32_t bottom,
                                 int32_t width, int32_t height);

// Fills `rect` of the view picture from the sources at the zoom and origin: the colour image,
// the OutLine, or both ANDed byte by byte (black lines over colour; the Colours view passes its
// own colours and lines). `rect` lies inside `view`
// and maps inside the sources; the source a mode does not use may be null.
void ComposeViewRect(Bitmap& view, ScreenRect rect, ViewMode mode, const Bitmap* colour,
                     const Bitmap* outLine, Zoom zoom, ViewOrigin origin);

} // namespace dravolin
