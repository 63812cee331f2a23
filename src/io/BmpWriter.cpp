/*
 * Turns a bitmap into a BMP stream and passes that to the atomic file writer. The header is built
 * in memory first, as its sizes follow from the stride and height alone; then the rows go out. The
 * first short write stops the output and gives false, which reaches the atomic writer as a failed
 * write.
 */
#include "io/BmpWriter.h"

#include <array>
#include <cstdint>

namespace dravolin {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeaderSize = kFileHeaderSize + kInfoHeaderSize;

// Shifting out the lowest byte first gives the file's byte order on any processor: 54 in four
// bytes becomes 54, 0, 0, 0.
void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

std::array<uint8_t, kHeaderSize> BmpHeader(const Bitmap& bitmap) {
    // Padding counts too: a 5 × 2 bitmap has a stride of 16, so 32 bytes of pixels and a file of
    // 86.
    const auto imageSize = static_cast<uint32_t>(bitmap.Stride() * bitmap.Height());
    std::array<uint8_t, kHeaderSize> header{};
    uint8_t* file = header.data();
    file[0] = 'B';
    file[1] = 'M';
    PutLittleEndian(file + 2, static_cast<uint32_t>(kHeaderSize) + imageSize, 4);
    PutLittleEndian(file + 10, static_cast<uint32_t>(kHeaderSize), 4); // offset of the pixels
    uint8_t* info = file + kFileHeaderSize;
    PutLittleEndian(info + 0, static_cast<uint32_t>(kInfoHeaderSize), 4);
    PutLittleEndian(info + 4, static_cast<uint32_t>(bitmap.Width()), 4);
    PutLittleEndian(info + 8, static_cast<uint32_t>(bitmap.Height()), 4);
    PutLittleEndian(info + 12, 1, 2);  // planes
    PutLittleEndian(info + 14, 24, 2); // bits per pixel
    PutLittleEndian(info + 16, 0, 4);  // BI_RGB: no compression
    PutLittleEndian(info + 20, imageSize, 4);
    return header;
}

} // namespace

bool WriteBmp(std::FILE* file, const Bitmap& bitmap) {
    if (bitmap.IsEmpty()) {
        return false; // no reader takes a picture without pixels
    }
    const auto header = BmpHeader(bitmap);
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    // The bitmap's rows already have the BMP layout; only the padding is written as zeros.
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width()) * 3;
    // Between 0 and 3, so three zeros are enough; at 0 the second fwrite returns 0, which still
    // equals the padding and counts as success.
    const std::size_t padding = bitmap.Stride() - rowBytes;
    const uint8_t zeros[3] = {0, 0, 0};
    // The header's positive height promises the bottom row first, while row 0 in memory is the
    // top.
    for (int32_t y = bitmap.Height() - 1; y >= 0 && ok; --y) {
        ok = std::fwrite(bitmap.ScanLine(y), 1, rowBytes, file) == rowBytes &&
             std::fwrite(zeros, 1, padding, file) == padding;
    }
    return ok;
}

AtomicWriteResult WriteBmpFile(const std::string& path, const Bitmap& bitmap,
                               bool replaceExisting) {
    return WriteFileAtomically(
        path, [&](std::FILE* file) { return WriteBmp(file, bitmap); }, replaceExisting);
}

} // namespace dravolin
