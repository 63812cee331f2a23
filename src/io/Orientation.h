#pragma once

#include "io/Bitmap.h"

#include <cstdint>
#include <span>
#include <string>

namespace dravolin {

// Turns a picture stored as a camera wrote it upright, by its EXIF orientation (1 to 8): 1 as
// stored, 2 mirrored left–right, 3 turned half round, 4 mirrored top–bottom, 5 mirrored along the
// main diagonal, 6 turned a quarter clockwise, 7 mirrored along the other diagonal, 8 turned a
// quarter anticlockwise. 5 to 8 swap width and height. Any other value leaves the picture as it is.
Bitmap Upright(Bitmap stored, int32_t orientation);

// The orientation an EXIF block gives (a TIFF header and its first directory, as PNG's eXIf and
// WebP's EXIF chunks hold it, with or without the "Exif\0\0" mark before it); 1 when it gives
// none or is damaged.
int32_t ExifOrientation(std::span<const uint8_t> exif);

// The EXIF orientation of a PNG or WebP file (from its EXIF chunk, when it has one); 1 otherwise.
int32_t PngOrientation(const std::string& path);
int32_t WebpOrientation(const std::string& path);

} // namespace dravolin
