#include "segment/OutLineRendering.h"

namespace dravolin {

namespace {

bool IsBorderPixel(const RichPixel* above, const RichPixel* row, int32_t x) {
    const int32_t group = row[x].group;
    return above[x - 1].group != group || above[x].group != group ||
           above[x + 1].group != group || row[x - 1].group != group;
}

bool IsBlack(const RichPixel* above, const RichPixel* row, int32_t x) {
    switch (row[x].editState) {
    case esAuto:
        return IsBorderPixel(above, row, x);
    case esDrawn:
        return true;
    default:
        return false;
    }
}

} // namespace

void DrawOutLine(std::span<const RichPixel> pixels, Bitmap& outLine) {
    const int32_t width = outLine.Width();
    for (int32_t y = 1; y + 1 < outLine.Height(); ++y) {
        const RichPixel* row = pixels.data() + static_cast<std::size_t>(y) * width;
        const RichPixel* above = row - width;
        uint8_t* line = outLine.ScanLine(y);
        for (int32_t x = 1; x + 1 < width; ++x) {
            if (IsBlack(above, row, x)) {
                line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = 0;
            }
        }
    }
}

} // namespace dravolin
