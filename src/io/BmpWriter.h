#pragma once

#include "io/AtomicFile.h"
#include "io/Bitmap.h"

#include <cstdio>
#include <string>

namespace dravolin {

// Writes a bitmap as an uncompressed 24-bit Windows bitmap: a 14-byte file header, a 40-byte
// BITMAPINFOHEADER (positive height, so the bottom row comes first), no colour table, then the
// rows padded to 4 bytes — 54 + stride × height bytes. Gives false when a write came up short.
bool WriteBmp(std::FILE* file, const Bitmap& bitmap);

// WriteBmp into a file, atomically (see WriteFileAtomically).
AtomicWriteResult WriteBmpFile(const std::string& path, const Bitmap& bitmap,
                               bool replaceExisting = true);

} // namespace dravolin
