#pragma once

// Writers of small image files for the reader tests: JPEGs through libjpeg's encoder, and
// Windows bitmaps byte by byte so that every header form can be made.

#include "TempDir.h"
#include "io/Bitmap.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace dravolin::testing {

// How a JPEG is encoded: the colour space stored in the file (JCS_UNKNOWN: the encoder's choice
// for the input), progressive scans, quality.
struct JpegEncoding {
    J_COLOR_SPACE stored = JCS_UNKNOWN;
    bool progressive = false;
    int quality = 100;
    std::vector<uint8_t> exif; // the APP1 marker's contents, "Exif\0\0" first; none when empty
    int horizontalSampling = 0, verticalSampling = 0; // of the first component; 0: the encoder's own
};

// An EXIF block with one tag, the orientation (1 to 8), in a little-endian TIFF structure.
inline std::vector<uint8_t> ExifWithOrientation(uint16_t orientation) {
    return {'E', 'x', 'i', 'f', 0, 0,        // EXIF header
            'I', 'I', 42, 0, 8, 0, 0, 0,     // TIFF header: little-endian, first directory at 8
            1, 0,                            // one entry
            0x12, 0x01, 3, 0, 1, 0, 0, 0,    // tag 0x0112 (orientation), SHORT, one value
            static_cast<uint8_t>(orientation), 0, 0, 0,
            0, 0, 0, 0};                     // no next directory
}

// `samples` holds width × height × components bytes in the colour space `space`.
inline void WriteJpeg(const std::string& path, int width, int height, J_COLOR_SPACE space,
                      int components, const std::vector<uint8_t>& samples,
                      JpegEncoding encoding = {}) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    if (encoding.stored != JCS_UNKNOWN) {
        jpeg_set_colorspace(&info, encoding.stored);
    }
    if (encoding.progressive) {
        jpeg_simple_progression(&info);
    }
    if (encoding.horizontalSampling > 0) {
        info.comp_info[0].h_samp_factor = encoding.horizontalSampling;
        info.comp_info[0].v_samp_factor = encoding.verticalSampling;
    }
    jpeg_set_quality(&info, encoding.quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!encoding.exif.empty()) {
        jpeg_write_marker(&info, JPEG_APP0 + 1, encoding.exif.data(),
                          static_cast<unsigned>(encoding.exif.size()));
    }
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPLE*>(samples.data() +
                                         std::size_t{info.next_scanline} * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// A bitmap's pixels as a JPEG (the samples in blue, green, red order).
inline void WriteJpeg(const std::string& path, const Bitmap& picture, JpegEncoding encoding = {}) {
    std::vector<uint8_t> samples;
    samples.reserve(std::size_t{3} * picture.Width() * picture.Height());
    for (int32_t y = 0; y < picture.Height(); ++y) {
        samples.insert(samples.end(), picture.ScanLine(y), picture.ScanLine(y) + 3 * picture.Width());
    }
    WriteJpeg(path, picture.Width(), picture.Height(), JCS_EXT_BGR, 3, samples, encoding);
}

// A picture of one colour per half: the left half `left`, the right half `right` (R, G, B).
inline void WriteTwoColourJpeg(const std::string& path, int width, int height,
                               std::vector<uint8_t> left, std::vector<uint8_t> right) {
    std::vector<uint8_t> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& colour = x < width / 2 ? left : right;
            samples.insert(samples.end(), colour.begin(), colour.end());
        }
    }
    WriteJpeg(path, width, height, JCS_RGB, 3, samples);
}

struct BmpSpec {
    int32_t width = 1;
    int32_t height = 1; // negative: rows top-down
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette; // 0x00RRGGBB
    std::vector<uint8_t> pixelData;
    bool os2 = false; // the 12-byte header with 16-bit sizes
};

inline std::vector<uint8_t> BmpBytes(const BmpSpec& spec) {
    const uint32_t infoSize = spec.os2 ? 12 : 40;
    const uint32_t entrySize = spec.os2 ? 3 : 4;
    const uint32_t offset = 14 + infoSize + entrySize * static_cast<uint32_t>(spec.palette.size());
    std::vector<uint8_t> bytes = {'B', 'M'};
    PutWord(bytes, offset + static_cast<uint32_t>(spec.pixelData.size()));
    PutWord(bytes, 0);
    PutWord(bytes, offset);
    PutWord(bytes, infoSize);
    if (spec.os2) {
        PutWord(bytes, spec.width, 2);
        PutWord(bytes, spec.height, 2);
        PutWord(bytes, 1, 2);
        PutWord(bytes, spec.bitsPerPixel, 2);
    } else {
        PutWord(bytes, spec.width);
        PutWord(bytes, static_cast<uint32_t>(spec.height));
        PutWord(bytes, 1, 2);
        PutWord(bytes, spec.bitsPerPixel, 2);
        PutWord(bytes, spec.compression);
        PutWord(bytes, static_cast<uint32_t>(spec.pixelData.size()));
        PutWord(bytes, 2835);
        PutWord(bytes, 2835);
        PutWord(bytes, static_cast<uint32_t>(spec.palette.size()));
        PutWord(bytes, 0);
    }
    for (uint32_t colour : spec.palette) {
        PutWord(bytes, colour, static_cast<int>(entrySize));
    }
    bytes.insert(bytes.end(), spec.pixelData.begin(), spec.pixelData.end());
    return bytes;
}

} // namespace dravolin::testing
