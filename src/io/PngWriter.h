#pragma once

#include "io/Bitmap.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>

namespace dravolin {

// Writes an OutLine (black and white pixels) as a 1-bit PNG: the same pixels as its BMP export,
// an eighth of the raw size before compression. Gives false when a write came up short.
bool WriteOutLinePng(std::FILE* file, const Bitmap& outLine);

// Writes a picture of at most 256 colours (`colours`: red, green, blue) as an 8-bit palette PNG,
// a third of the raw size of RGB before compression; `fillRow(y, row)` writes row y's colour
// indices. Gives false when a write came up short.
bool WritePalettePng(std::FILE* file, int32_t width, int32_t height, std::span<const std::array<uint8_t, 3>> colours,
                     const std::function<void(int32_t y, uint8_t* row)>& fillRow);

} // namespace dravolin
