#pragma once

#include "io/Bitmap.h"

#include <QImage>

namespace dravolin {

// The bitmap's rows as a QImage, without copying: its row layout is Qt's BGR888. The image is
// valid while the bitmap is.
inline QImage ImageOf(const Bitmap& bitmap) {
    return QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.Stride()),
                  QImage::Format_BGR888);
}

} // namespace dravolin
