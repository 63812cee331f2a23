#include "segment/PixelRecords.h"

#include <algorithm>

namespace dravolin {

void CopyImageToPixels(const Bitmap& image, std::span<RichPixel> pixels) {
    const int32_t width = image.Width();
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* row = image.ScanLine(y);
        RichPixel* record = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x, row += 3, ++record) {
            record->blue = row[0];
            record->green = row[1];
            record->red = row[2];
        }
    }
}

void CopyPixelsToImage(std::span<const RichPixel> pixels, Bitmap& image) {
    const int32_t width = image.Width();
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        const RichPixel* record = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x, row += 3, ++record) {
            row[0] = record->blue;
            row[1] = record->green;
            row[2] = record->red;
        }
    }
}

void ResetGroups(std::span<RichPixel> pixels) {
    for (RichPixel& pixel : pixels) {
        pixel.group = kNoGroup;
    }
}

void ResetEditStates(std::span<RichPixel> pixels) {
    for (RichPixel& pixel : pixels) {
        pixel.editState = esAuto;
    }
}

int32_t MeasureMaxColorDistance(std::span<const RichPixel> pixels, int32_t width, int32_t height) {
    int32_t largest = 0;
    for (int32_t y = 0; y < height; ++y) {
        const RichPixel* row = pixels.data() + static_cast<std::size_t>(y) * width;
        const RichPixel* above = y > 0 ? row - width : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            if (x > 0) {
                largest = std::max(largest, ColorDistance(row[x], row[x - 1]));
            }
            if (y == 0) {
                continue;
            }
            largest = std::max(largest, ColorDistance(row[x], above[x]));
            if (x > 0) {
                largest = std::max(largest, ColorDistance(row[x], above[x - 1]));
            }
            if (x + 1 < width) {
                largest = std::max(largest, ColorDistance(row[x], above[x + 1]));
            }
        }
    }
    return largest;
}

} // namespace dravolin
