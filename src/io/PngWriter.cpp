#include "io/PngWriter.h"

#include <QBuffer>
#include <algorithm>
#include <QImage>
#include <QImageWriter>

namespace dravolin {

namespace {

bool WritePng(std::FILE* file, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(image)) {
        return false;
    }
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file) ==
           static_cast<std::size_t>(bytes.size());
}

} // namespace

bool WritePicturePng(std::FILE* file, const Bitmap& picture) {
    QImage image(picture.Width(), picture.Height(), QImage::Format_BGR888);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        std::copy_n(picture.ScanLine(y), 3 * static_cast<std::size_t>(picture.Width()), image.scanLine(y));
    }
    return WritePng(file, image);
}

bool WriteOutLinePng(std::FILE* file, const Bitmap& outLine) {
    QImage mono(outLine.Width(), outLine.Height(), QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // bit 1: black
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        const uint8_t* from = outLine.ScanLine(y);
        uchar* to = mono.scanLine(y);
        for (int32_t byte = 0; byte < (outLine.Width() + 7) / 8; ++byte) {
            uchar bits = 0;
            for (int32_t x = byte * 8; x < std::min(outLine.Width(), byte * 8 + 8); ++x) {
                bits |= static_cast<uchar>((from[3 * x] == 0) << (7 - x % 8));
            }
            to[byte] = bits;
        }
    }
    return WritePng(file, mono);
}

} // namespace dravolin
