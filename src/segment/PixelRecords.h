#pragma once

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dravolin {

class ThreadPool;

// The pixel records of an image: one RichPixel per pixel, index y × width + x, row 0 at the top.
// The functions here take the records and the image's width and height explicitly; the records
// must hold exactly width × height entries and the bitmap must be of that size.

// Copies blue, green and red of every pixel of the image into its record; groups and edit
// states are left alone.
void CopyImageToPixels(const Bitmap& image, std::span<RichPixel> pixels);

// Fresh records for a picture: its colours, no group, esAuto (RichPixel{} filled by
// CopyImageToPixels, in strips of rows on the shared pool).
std::vector<RichPixel> PixelsFromImage(const Bitmap& image);

// Writes every record's colour back into its pixel of the image.
void CopyPixelsToImage(std::span<const RichPixel> pixels, Bitmap& image);

// Every record leaves its group (group −1); colours and edit states stay.
void ResetGroups(std::span<RichPixel> pixels);

// Every record becomes esAuto; colours and groups stay.
void ResetEditStates(std::span<RichPixel> pixels);

// The largest colour distance between two pixels that touch side by side or diagonally, each
// pair measured once; 0 for an image of one colour or one pixel (callers then keep the distance
// they had). In strips of rows on the pool, when one is given.
int32_t MeasureMaxColorDistance(std::span<const RichPixel> pixels, int32_t width, int32_t height,
                                ThreadPool* pool = nullptr);

} // namespace dravolin
