#include "ImageFiles.h"
#include "TempDir.h"
#include "TestImages.h"
#include "io/BmpWriter.h"
#include "io/ColorImageReader.h"
#include "io/ImageReadError.h"
#include "io/JpegReader.h"

#include <gtest/gtest.h>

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
