#include "io/PngWriter.h"

#include "segment/ThreadPool.h"

#include <QBuffer>
#include <algorithm>
#include <QImage>
#include <QImageWriter>
#include <vector>

namespace dravolin {

namespace {

// `quality` as Qt's PNG writer takes it: from 100 (stored) down to 0 (zlib's level 9); −1 is
// zlib's default level.
bool WritePng(std::FILE* file, const QImage& image, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        return false;
    }
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file) ==
           static_cast<std::size_t>(bytes.size());
}

// zlib's level 3 for a painted picture: a third of the default level's time on its flat areas
// (0.08 s against 0.25 s at 24 MP), for about a quarter more bytes.
constexpr int kPaintedQuality = 60;

} // namespace

bool WritePalettePng(std::FILE* file, int32_t width, int32_t height, std::span<const std::array<uint8_t, 3>> colours,
                     const std::function<void(int32_t y, uint8_t* row)>& fillRow) {
    // The rows in a buffer of the program's own (a large one is mapped at once, on every core),
    // filled side by side.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    std::vector<uchar> rows(stride * static_cast<std::size_t>(height));
    QImage image(rows.data(), width, height, static_cast<qsizetype>(stride), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const auto& [red, green, blue] : colours) {
        table.push_back(qRgb(red, green, blue));
    }
    image.setColorTable(table);
    const RowStrips strips(0, height, &ThreadPool::Shared());
    RunTasks(&ThreadPool::Shared(), strips.Count(), [&](int strip) {
        for (int32_t y = strips.First(strip); y < strips.End(strip); ++y) {
            fillRow(y, rows.data() + stride * static_cast<std::size_t>(y));
        }
    });
    return WritePng(file, image, kPaintedQuality);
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
