#pragma once

#include "io/Bitmap.h"
#include "io/Progress.h"

#include <string>

namespace dravolin {

// Decodes a JPEG file at full size with the decoder's default settings, straight into B,G,R rows.
// Greyscale and CMYK files come out as colour. Throws ImageReadError (naming the file) for a file
// that cannot be opened, is not a JPEG, is damaged or cut short, or has more pixels than a project
// can hold; the decoder's own errors never end the process. `progress` counts the rows decoded.
Bitmap ReadJpegFile(const std::string& path, Progress* progress = nullptr);

} // namespace dravolin
