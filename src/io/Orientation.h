#pragma once

#include "io/Bitmap.h"

#include <cstdint>

namespace dravolin {

// Turns a picture stored as a camera wrote it upright, by its EXIF orientation (1 to 8): 1 as
// stored, 2 mirrored left–right, 3 turned half round, 4 mirrored top–bottom, 5 mirrored along the
// main diagonal, 6 turned a quarter clockwise, 7 mirrored along the other diagonal, 8 turned a
// quarter anticlockwise. 5 to 8 swap width and height. Any other value leaves the picture as it is.
Bitmap Upright(Bitmap stored, int32_t orientation);

} // namespace dravolin
