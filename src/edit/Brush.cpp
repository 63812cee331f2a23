/*
 * Clips a brush square to the image and paints inside it, keeping each pixel's edit state and its
 * OutLine colour in step.
 */
#include "edit/Brush.h"

#include <algorithm>
#include <cstring>

namespace dravolin {

ImageRect BrushSquare(int32_t x, int32_t y, int32_t radius, int32_t width, int32_t height) {
    // Each side is clamped one way only, so a square off the image turns out empty: x = -5 with
    // radius 2 gives left 0, right -3.
    return {std::max(x - radius, 0), std::max(y - radius, 0), std::min(x + radius, width - 1),
            std::min(y + radius, height - 1)};
}

void PaintBrushRect(std::span<RichPixel> pixels, Bitmap& outLine, ImageRect rect, EditState state,
                    OverLines overLines) {
    const bool drawing = state == esDrawn;
    const bool keepLines = drawing && overLines == OverLines::Keep;
    const uint8_t colour = drawing ? 0 : 255;
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        uint8_t* line = outLine.ScanLine(y);
        RichPixel* row = pixels.data() + static_cast<std::size_t>(y) * outLine.Width();
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            RichPixel& pixel = row[x];
            const bool black = line[3 * x] == 0;
            // Under Keep, an automatic black pixel gets past this test: its colour stays, its
            // state becomes esDrawn.
            if (pixel.editState == state ||
                (pixel.editState == esAuto && black == drawing && !keepLines)) {
                continue;
            }
            std::memset(line + 3 * x, colour, 3);
            pixel.editState = state;
        }
    }
}

} // namespace dravolin
