#pragma once

#include "io/Bitmap.h"
#include "io/Progress.h"

#include <string>

namespace dravolin {

// Reads a colour picture as the open command does, choosing the reader by the file's content,
// whatever its name: JPEG through libjpeg, Windows bitmaps as ReadBmpFile does, PNG, TIFF, WebP,
// GIF (its first frame) and PNM through Qt's readers. The result is 24-bit colour and upright:
// the EXIF orientation is applied; transparent pixels are mixed with white; palette, grey and
// 16-bit pictures become 8-bit colour. Throws ImageReadError, naming the file, for anything that
// cannot be read whole or is larger than a project can hold. `progress` counts decoded rows of
// a JPEG; other formats are read in one piece.
Bitmap ReadColorImage(const std::string& path, Progress* progress = nullptr);

// Whether the file's first bytes are those of a picture ReadColorImage can open; it may still
// turn out damaged.
bool LooksLikePicture(const std::string& path);

// Reads a Windows bitmap (uncompressed, RLE4/RLE8, bit fields, palette, 16/24/32-bit, OS/2 forms)
// into 24-bit colour; palette images take their palette's colours. A file shorter than its header
// promises, or a picture larger than a project can hold, is refused before its pixels are read.
Bitmap ReadBmpFile(const std::string& path);

} // namespace dravolin
