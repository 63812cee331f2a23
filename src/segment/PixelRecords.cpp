#include "segment/PixelRecords.h"

#include "segment/NeighbourDistances.h"
#include "segment/VectorClones.h"

#include <algorithm>
#include <utility>

namespace dravolin {

DRAVOLIN_VECTOR_CLONES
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

std::vector<RichPixel> PixelsFromImage(const Bitmap& image) {
    const int32_t width = image.Width();
    const std::size_t count = static_cast<std::size_t>(width) * image.Height();
    std::vector<RichPixel> pixels;
    pixels.reserve(count);
    std::vector<RichPixel> row(static_cast<std::size_t>(width)); // stays in the cache
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* from = image.ScanLine(y);
        for (RichPixel& record : row) {
            record.blue = from[0];
            record.green = from[1];
            record.red = from[2];
            from += 3;
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

DRAVOLIN_VECTOR_CLONES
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

DRAVOLIN_VECTOR_CLONES
void ResetGroups(std::span<RichPixel> pixels) {
    for (RichPixel& pixel : pixels) {
        pixel.group = kNoGroup;
    }
}

DRAVOLIN_VECTOR_CLONES
void ResetEditStates(std::span<RichPixel> pixels) {
    for (RichPixel& pixel : pixels) {
        pixel.editState = esAuto;
    }
}

int32_t MeasureMaxColorDistance(std::span<const RichPixel> pixels, int32_t width, int32_t height) {
    ColourPlanes row(width), rowAbove(width);
    int32_t largest = 0;
    for (int32_t y = 0; y < height; ++y) {
        std::swap(row, rowAbove);
        row.Load(pixels.data() + static_cast<std::size_t>(y) * width, width);
        largest = std::max(largest, LargestNeighbourDistance(row, y > 0 ? &rowAbove : nullptr, width));
    }
    return largest;
}

} // namespace dravolin
