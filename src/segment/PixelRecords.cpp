/*
 * Copies colours between bitmap and records in either direction, clears one field across all
 * records, and measures the largest distance between touching pixels. Where a pool is used, the
 * rows are cut into strips and each task writes only its own rows' records or its own result slot,
 * so the tasks need no lock.
 */
#include "segment/PixelRecords.h"

#include "segment/NeighbourDistances.h"
#include "segment/ThreadPool.h"
#include "segment/VectorClones.h"

#include <algorithm>
#include <utility>

namespace dravolin {

namespace {

DRAVOLIN_VECTOR_CLONES
void CopyRowsToPixels(const Bitmap& image, int32_t first, int32_t end, std::span<RichPixel> pixels) {
    const int32_t width = image.Width();
    for (int32_t y = first; y < end; ++y) {
        // ScanLine is asked anew for each row, so nothing here relies on bitmap rows following one
        // another without a gap.
        const uint8_t* row = image.ScanLine(y);
        RichPixel* record = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x, row += 3, ++record) {
            record->blue = row[0];
            record->green = row[1];
            record->red = row[2];
        }
    }
}

} // namespace

void CopyImageToPixels(const Bitmap& image, std::span<RichPixel> pixels) {
    CopyRowsToPixels(image, 0, image.Height(), pixels);
}

std::vector<RichPixel> PixelsFromImage(const Bitmap& image) {
    std::vector<RichPixel> pixels(static_cast<std::size_t>(image.Width()) * image.Height());
    const RowStrips strips(0, image.Height(), &ThreadPool::Shared());
    RunTasks(&ThreadPool::Shared(), strips.Count(), [&](int strip) {
        CopyRowsToPixels(image, strips.First(strip), strips.End(strip), pixels);
    });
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

int32_t MeasureMaxColorDistance(std::span<const RichPixel> pixels, int32_t width, int32_t height, ThreadPool* pool) {
    // In strips of rows: each strip's first row is measured against the row above it too.
    const RowStrips strips(0, height, pool);
    std::vector<int32_t> largest(static_cast<std::size_t>(strips.Count()), 0);
    RunTasks(pool, strips.Count(), [&](int strip) {
        ColourPlanes row(width), rowAbove(width);
        const int32_t first = strips.First(strip);
        // The row above belongs to another strip but is only read here. Without it the pairs
        // across the border would go unmeasured: a strip starting at row 8 compares it with row 7.
        if (first > 0) {
            rowAbove.Load(pixels.data() + static_cast<std::size_t>(first - 1) * width, width);
        }
        int32_t most = 0;
        for (int32_t y = first; y < strips.End(strip); ++y) {
            row.Load(pixels.data() + static_cast<std::size_t>(y) * width, width);
            // Row 0 passes null because rowAbove still holds zeros then, and comparing with those
            // would measure distances to black.
            most = std::max(most, LargestNeighbourDistance(row, y > 0 ? &rowAbove : nullptr, width));
            // The current row becomes the upper one by swapping buffers, so it need not be loaded
            // again; the next Load overwrites the older row.
            std::swap(row, rowAbove);
        }
        largest[static_cast<std::size_t>(strip)] = most;
    });
    // With no strips there is no element to point at, and max_element's result must not be
    // dereferenced.
    return largest.empty() ? 0 : *std::max_element(largest.begin(), largest.end());
}

} // namespace dravolin
