/*
 * Finds the orientation stored in a PNG or WebP file and turns a decoded picture upright by it.
 * The two file readers walk the chunks up to the EXIF block and hand it to ExifOrientation, which
 * reads the tag from its first directory. The halves meet only in a number from 1 to 8 that the
 * caller passes on to Upright; the readers answer 1 for a file they cannot follow, and Upright
 * then returns the picture unturned.
 */
#include "io/Orientation.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace dravolin {

namespace {

// Where the upright picture's pixel (x, y) lies in the stored picture of width w and height h.
struct Source {
    int32_t x, y;
};

// For a stored picture 4 wide and 3 high with orientation 6, the upright one is 3 wide and 4 high:
// its (0, 0) comes from the stored bottom left (0, 2), and its (2, 0) from the stored top left (0,
// 0). From 5 on, y runs to w − 1 and x to h − 1, so they trade places.
Source SourceOf(int32_t orientation, int32_t x, int32_t y, int32_t w, int32_t h) {
    switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
    }
}

} // namespace

Bitmap Upright(Bitmap stored, int32_t orientation) {
    if (orientation < 2 || orientation > 8) {
        return stored;
    }
    const int32_t w = stored.Width();
    const int32_t h = stored.Height();
    const bool swaps = orientation >= 5;
    Bitmap upright = Bitmap::ToBeFilled(swaps ? h : w, swaps ? w : h);
    // Goes through the upright picture rather than the stored one, so each of its pixels is
    // written exactly once; ToBeFilled relies on that.
    for (int32_t y = 0; y < upright.Height(); ++y) {
        uint8_t* row = upright.ScanLine(y);
        for (int32_t x = 0; x < upright.Width(); ++x) {
            const Source from = SourceOf(orientation, x, y, w, h);
            std::memcpy(row + 3 * x, stored.ScanLine(from.y) + 3 * from.x, 3);
        }
    }
    return upright;
}

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr std::size_t kLargestExif = 1 << 20; // an EXIF chunk past this is not read

struct FileCloser {
    // unique_ptr does not call this for a null pointer, so a failed fopen needs no care here.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadExactly(std::FILE* file, void* to, std::size_t count) {
    return std::fread(to, 1, count, file) == count;
}

// An empty result stands for a chunk that is too long or cut short; ExifOrientation answers 1 to
// it, so the callers need no check of their own.
std::vector<uint8_t> ReadChunk(std::FILE* file, uint32_t length) {
    std::vector<uint8_t> data(length);
    if (length > kLargestExif || !ReadExactly(file, data.data(), length)) {
        return {};
    }
    return data;
}

uint32_t BigEndian32(const uint8_t* at) {
    // Each byte is widened before its shift: as a signed int, a first byte of 0x80 or more would
    // not fit after a shift by 24.
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}
uint32_t LittleEndian32(const uint8_t* at) {
    return uint32_t{at[3]} << 24 | uint32_t{at[2]} << 16 | uint32_t{at[1]} << 8 | at[0];
}

} // namespace

int32_t ExifOrientation(std::span<const uint8_t> exif) {
    static constexpr uint8_t kMark[] = {'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() >= sizeof kMark && std::memcmp(exif.data(), kMark, sizeof kMark) == 0) {
        // Offsets inside the block count from the TIFF header, so the mark has to go before any is
        // used.
        exif = exif.subspan(sizeof kMark);
    }
    if (exif.size() < 8 || !((exif[0] == 'I' && exif[1] == 'I') || (exif[0] == 'M' && exif[1] == 'M'))) {
        return 1;
    }
    const bool little = exif[0] == 'I';
    const auto u16 = [&](std::size_t at) -> uint32_t {
        return little ? exif[at] | exif[at + 1] << 8 : exif[at] << 8 | exif[at + 1];
    };
    const auto u32 = [&](std::size_t at) { return little ? LittleEndian32(&exif[at]) : BigEndian32(&exif[at]); };
    const std::size_t directory = u32(4);
    // The size is at least 8 here, so the subtraction cannot wrap, and the directory's two-byte
    // entry count lies inside the block.
    if (u16(2) != 42 || directory > exif.size() - 2) {
        return 1;
    }
    const std::size_t entries = u16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        // An entry is 12 bytes: tag, type, count and value at 0, 2, 4 and 8. With the directory at
        // 8, the first entry starts at 10 and its value at 18.
        const std::size_t entry = directory + 2 + 12 * i;
        // The entry count comes from the file and may promise more than the block holds; the walk
        // ends where the data does.
        if (entry + 12 > exif.size()) {
            break;
        }
        if (u16(entry) == kOrientationTag) {
            const uint32_t value = u16(entry + 8); // a SHORT, first in its value field
            // Type 3 is SHORT. The first orientation entry decides, even when its type or value
            // makes the answer 1.
            return u16(entry + 2) == 3 && value >= 1 && value <= 8 ? static_cast<int32_t>(value) : 1;
        }
    }
    return 1;
}

// A PNG's chunks are length, type, data, CRC; eXIf comes before the image data.
int32_t PngOrientation(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    // The 8 signature bytes, read to bring the file to its first chunk.
    uint8_t head[8];
    if (!file || !ReadExactly(file.get(), head, sizeof head)) {
        return 1;
    }
    uint8_t chunk[8];
    while (ReadExactly(file.get(), chunk, sizeof chunk)) {
        const uint32_t length = BigEndian32(chunk);
        if (std::memcmp(chunk + 4, "eXIf", 4) == 0) {
            // The temporary vector lives until the call returns, so the span over it stays valid.
            return ExifOrientation(ReadChunk(file.get(), length));
        }
        // The seek comes last, so it runs only for a chunk to be passed over; the 4 added is the
        // CRC. A seek beyond the end may succeed, and the next read then ends the loop.
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0 ||
            std::fseek(file.get(), static_cast<long>(length) + 4, SEEK_CUR) != 0) {
            return 1;
        }
    }
    return 1;
}

// A WebP file is a RIFF file of chunks (type, little-endian length, data padded to even); an
// extended one holds its EXIF in an "EXIF" chunk, usually after the image.
int32_t WebpOrientation(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    uint8_t head[12];
    if (!file || !ReadExactly(file.get(), head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WEBP", 4) != 0) {
        return 1;
    }
    uint8_t chunk[8];
    while (ReadExactly(file.get(), chunk, sizeof chunk)) {
        const uint32_t length = LittleEndian32(chunk + 4);
        if (std::memcmp(chunk, "EXIF", 4) == 0) {
            return ExifOrientation(ReadChunk(file.get(), length));
        }
        // Image data is skipped too, as the EXIF chunk may follow it. The low bit adds the padding
        // byte: a length of 5 skips 6.
        if (std::fseek(file.get(), static_cast<long>(length + (length & 1)), SEEK_CUR) != 0) {
            return 1;
        }
    }
    return 1;
}

} // namespace dravolin
