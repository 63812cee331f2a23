#include "ImageFiles.h"
#include "TempDir.h"
#include "TestImages.h"
#include "io/BmpWriter.h"
#include "io/ColorImageReader.h"
#include "io/ImageReadError.h"
#include "io/JpegReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace dravolin {
namespace {

using testing::BmpBytes;
using testing::BmpSpec;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Blue, green, red of pixel (x, y).
std::vector<int> PixelAt(const Bitmap& bitmap, int32_t x, int32_t y) {
    const uint8_t* at = bitmap.ScanLine(y) + 3 * x;
    return {at[0], at[1], at[2]};
}

void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected) {
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 3) << "byte " << i;
    }
}

TEST(BmpWriter, WritesAFiveByThreeOutLineInOneHundredAndTwoBytes) {
    TempDir dir;
    Bitmap outLine(5, 3);
    uint8_t* top = outLine.ScanLine(0);
    top[0] = top[1] = top[2] = 0;             // top-left black
    uint8_t* bottom = outLine.ScanLine(2);
    bottom[12] = bottom[13] = bottom[14] = 0; // bottom-right black

    ASSERT_EQ(WriteBmpFile(dir.File("o.bmp"), outLine), AtomicWriteResult::Written);

    const std::vector<uint8_t> bytes = ReadBytes(dir.File("o.bmp"));
    ASSERT_EQ(bytes.size(), 102u);
    // All 54 header bytes: file header, then BITMAPINFOHEADER.
    const std::vector<uint8_t> header = {
        'B', 'M', 102, 0, 0, 0, // file size
        0, 0, 0, 0,             // reserved
        54, 0, 0, 0,            // offset of the pixels
        40, 0, 0, 0,            // size of the info header
        5, 0, 0, 0,             // width
        3, 0, 0, 0,             // height, positive: the bottom row comes first
        1, 0,                   // planes
        24, 0,                  // bits per pixel
        0, 0, 0, 0,             // no compression
        48, 0, 0, 0,            // bytes of pixel rows
        0, 0, 0, 0, 0, 0, 0, 0, // resolution, unset
        0, 0, 0, 0, 0, 0, 0, 0, // colours used and important: none
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 54), header);
    // The first stored row is the bottom one; each 15-byte row has one byte of padding.
    EXPECT_EQ(bytes[54 + 12], 0);
    EXPECT_EQ(bytes[54 + 15], 0);
    EXPECT_EQ(bytes[54 + 2 * 16], 0);
    EXPECT_EQ(bytes[54 + 2 * 16 + 3], 255);

    // Qt's reader agrees on every pixel.
    EXPECT_EQ(ReadBmpFile(dir.File("o.bmp")), outLine);
}

TEST(JpegReader, DecodesColourGreyAndCmykIntoColour) {
    TempDir dir;
    testing::WriteTwoColourJpeg(dir.File("c.jpg"), 32, 16, {250, 10, 10}, {10, 10, 250});
    testing::WriteJpeg(dir.File("g.jpg"), 8, 8, JCS_GRAYSCALE, 1, std::vector<uint8_t>(64, 90));
    std::vector<uint8_t> cmyk;
    for (int i = 0; i < 64; ++i) {
        cmyk.insert(cmyk.end(), {255, 0, 255, 255}); // inverted CMYK: full magenta ink
    }
    testing::WriteJpeg(dir.File("k.jpg"), 8, 8, JCS_CMYK, 4, cmyk);

    const Bitmap colour = ReadJpegFile(dir.File("c.jpg"));
    ASSERT_EQ(colour.Width(), 32);
    ASSERT_EQ(colour.Height(), 16);
    ExpectNear(PixelAt(colour, 2, 3), {10, 10, 250});
    ExpectNear(PixelAt(colour, 29, 12), {250, 10, 10});
    ExpectNear(PixelAt(ReadJpegFile(dir.File("g.jpg")), 4, 4), {90, 90, 90});
    ExpectNear(PixelAt(ReadJpegFile(dir.File("k.jpg")), 4, 4), {255, 0, 255});
}

// The picture as libjpeg gives it decoding the file in one pass, B, G, R.
std::vector<uint8_t> DecodedWhole(const std::string& path) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    std::vector<uint8_t> pixels(std::size_t{3} * info.output_width * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + std::size_t{3} * info.output_width * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return pixels;
}

// A tall picture is decoded by two decoders side by side, the second skipping the upper rows:
// every pixel as one decoder gives it, whatever the sampling of the colours, the height (not a
// whole number of the decoder's blocks) or the scans; and a file cut short in its lower rows is
// an error, not a picture with grey rows.
TEST(JpegReader, TallPicturesDecodeAsInOnePass) {
    const struct {
        const char* name;
        int width, height;
        J_COLOR_SPACE space;
        bool progressive;
        int horizontalSampling, verticalSampling; // 0: the encoder's own
    } cases[] = {
        {"4:4:4", 97, 700, JCS_RGB, false, 1, 1},     {"4:2:2", 64, 1031, JCS_RGB, false, 2, 1},
        {"4:2:0", 81, 777, JCS_RGB, false, 2, 2},     {"4:4:0", 50, 900, JCS_RGB, false, 1, 2},
        {"grey", 70, 613, JCS_GRAYSCALE, false, 0, 0}, {"progressive", 66, 640, JCS_RGB, true, 0, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const int components = c.space == JCS_GRAYSCALE ? 1 : 3;
        std::vector<uint8_t> samples;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                for (int k = 0; k < components; ++k) {
                    samples.push_back(static_cast<uint8_t>((x * (7 + k) + y * (3 + 2 * k) + (x * y) % 29) & 0xFF));
                }
            }
        }
        const std::string path = dir.File(std::string(c.name) + ".jpg");
        testing::JpegEncoding encoding;
        encoding.progressive = c.progressive;
        encoding.quality = 90;
        encoding.horizontalSampling = c.horizontalSampling;
        encoding.verticalSampling = c.verticalSampling;
        testing::WriteJpeg(path, c.width, c.height, c.space, components, samples, encoding);
        const Bitmap decoded = ReadJpegFile(path);
        ASSERT_EQ(decoded.Width(), c.width) << c.name;
        ASSERT_EQ(decoded.Height(), c.height) << c.name;
        const std::vector<uint8_t> whole = DecodedWhole(path);
        for (int32_t y = 0; y < c.height; ++y) {
            const uint8_t* row = decoded.ScanLine(y);
            ASSERT_TRUE(std::equal(row, row + 3 * c.width, whole.begin() + std::ptrdiff_t{3} * c.width * y))
                << c.name << ", row " << y;
        }
        std::vector<uint8_t> bytes = ReadBytes(path);
        bytes.resize(bytes.size() * 9 / 10);
        WriteBytes(dir.File("cut.jpg"), bytes);
        EXPECT_THROW(ReadJpegFile(dir.File("cut.jpg")), ImageReadError) << c.name;
    }
}

struct BmpCase {
    const char* name;
    BmpSpec spec;
    std::vector<std::vector<int>> topRow; // blue, green, red from the left
};

class BmpForms : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpForms, LoadAsTwentyFourBitColour) {
    TempDir dir;
    WriteBytes(dir.File("f.bmp"), BmpBytes(GetParam().spec));

    const Bitmap bitmap = ReadBmpFile(dir.File("f.bmp"));

    ASSERT_EQ(bitmap.Width(), GetParam().spec.width);
    ASSERT_EQ(bitmap.Height(), std::abs(GetParam().spec.height));
    for (std::size_t x = 0; x < GetParam().topRow.size(); ++x) {
        EXPECT_EQ(PixelAt(bitmap, static_cast<int32_t>(x), 0), GetParam().topRow[x]) << "x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BmpForms,
    ::testing::Values(
        // Two rows, bottom first: the top row is the second one stored.
        BmpCase{"Palette8", {3, 2, 8, 0, {0x102030, 0xA0B0C0}, {0, 0, 0, 0, 1, 0, 1, 0}},
                {{0xC0, 0xB0, 0xA0}, {0x30, 0x20, 0x10}, {0xC0, 0xB0, 0xA0}}},
        BmpCase{"Bits32", {2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}}, {{1, 2, 3}, {4, 5, 6}}},
        // 5-5-5: 0x7C00 is full red, 0x001F full blue; five bits widen to 248.
        BmpCase{"Bits16", {2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}}, {{0, 0, 248}, {248, 0, 0}}},
        BmpCase{"TopDown", {1, -2, 24, 0, {}, {9, 8, 7, 0, 1, 2, 3, 0}}, {{9, 8, 7}}},
        // Bottom row: four of colour 1; top row: two of colour 0 then two of colour 1.
        BmpCase{"Rle8",
                {4, 2, 8, 1, {0x000000, 0xFF0000}, {4, 1, 0, 0, 2, 0, 2, 1, 0, 1}},
                {{0, 0, 0}, {0, 0, 0}, {0, 0, 255}, {0, 0, 255}}},
        BmpCase{"Rle4", {4, 1, 4, 2, {0x0000FF, 0x00FF00}, {4, 0x01, 0, 1}},
                {{255, 0, 0}, {0, 255, 0}, {255, 0, 0}, {0, 255, 0}}},
        BmpCase{"Os2", {2, 1, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0}, true}, {{1, 2, 3}, {4, 5, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadImage {
    const char* name;
    const char* fileName;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> ValidJpeg() {
    TempDir dir;
    testing::WriteTwoColourJpeg(dir.File("v.jpg"), 64, 64, {200, 0, 0}, {0, 0, 200});
    return ReadBytes(dir.File("v.jpg"));
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Cut halfway into the entropy-coded data after the start-of-scan header, where libjpeg only warns
// and would fill the rest of the picture with grey.
std::vector<uint8_t> CutInsideTheScan(std::vector<uint8_t> jpeg) {
    for (std::size_t i = 0; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            const std::size_t data = i + 2 + (std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
            jpeg.resize(data + (jpeg.size() - data) / 2);
            return jpeg;
        }
    }
    return {};
}

class BadImages : public ::testing::TestWithParam<BadImage> {};

TEST_P(BadImages, AreRefusedWithAMessageNamingTheFile) {
    TempDir dir;
    const std::string path = dir.File(GetParam().fileName);
    WriteBytes(path, GetParam().bytes);

    try {
        ReadColorImage(path);
        FAIL() << "read without error";
    } catch (const ImageReadError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadImages,
    ::testing::Values(
        BadImage{"EmptyJpeg", "e.jpg", {}},
        BadImage{"EmptyBmp", "e.bmp", {}},
        BadImage{"TextNamedJpeg", "t.jpg", {'h', 'e', 'l', 'l', 'o', '\n'}},
        BadImage{"TextNamedBmp", "t.bmp", {'h', 'e', 'l', 'l', 'o', '\n'}},
        BadImage{"JpegCutInItsHeader", "h.jpg", Cut(ValidJpeg(), 120)},
        BadImage{"JpegCutInItsData", "d.jpg", CutInsideTheScan(ValidJpeg())},
        BadImage{"BmpCutShort", "s.bmp", Cut(BmpBytes({4, 4, 24, 0, {}, std::vector<uint8_t>(48, 7)}), 80)},
        BadImage{"BmpOfTenGigapixels", "g.bmp", BmpBytes({100000, 100000, 24, 0, {}, {}})},
        BadImage{"BmpLargerThanAProject", "l.bmp", BmpBytes({20000, 20000, 8, 0, {}, {}})},
        BadImage{"BmpWithoutPixels", "z.bmp", BmpBytes({0, 5, 24, 0, {}, {}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadColorImage, AMissingFileOrAFolderIsAClearError) {
    TempDir dir;
    for (const std::string& path : {dir.File("missing.jpg"), dir.File("missing.bmp"),
                                    dir.Path().string() + "/", dir.File("sub.jpg")}) {
        std::filesystem::create_directory(dir.File("sub.jpg"));
        EXPECT_THROW(ReadColorImage(path), ImageReadError) << path;
    }
}

} // namespace
} // namespace dravolin
