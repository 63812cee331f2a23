#pragma once

#include "io/Bitmap.h"

#include <string>

namespace dravolin {

// Reads a colour image as the open command does: when the lower-cased path contains ".jpg"
// anywhere it is read as JPEG, otherwise as a Windows bitmap. The result is 24-bit colour.
// Throws ImageReadError, naming the file, for anything that cannot be read whole.
Bitmap ReadColorImage(const std::string& path);

// Reads a Windows bitmap (uncompressed, RLE4/RLE8, bit fields, palette, 16/24/32-bit, OS/2 forms)
// into 24-bit colour; palette images take their palette's colours. A file shorter than its header
// promises, or a picture larger than a project can hold, is refused before its pixels are read.
Bitmap ReadBmpFile(const std::string& path);

} // namespace dravolin
