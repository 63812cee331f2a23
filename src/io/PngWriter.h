#pragma once

#include "io/Bitmap.h"

#include <cstdio>

namespace dravolin {

// Writes an OutLine (black and white pixels) as a 1-bit PNG: the same pixels as its BMP export,
// an eighth of the raw size before compression. Gives false when a write came up short.
bool WriteOutLinePng(std::FILE* file, const Bitmap& outLine);

// Writes a 24-bit picture as an RGB PNG. Gives false when a write came up short.
bool WritePicturePng(std::FILE* file, const Bitmap& picture);

} // namespace dravolin
