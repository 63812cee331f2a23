// Every picture format the open command takes, written by the test itself: the reader is chosen
// by the content, whatever the name, and the picture comes out upright, in 8-bit colour, with
// transparency mixed with white.

#include "ImageFiles.h"
#include "MemoryLimit.h"
#include "TempDir.h"
#include "io/BmpWriter.h"
#include "io/ColorImageReader.h"
#include "io/ImageReadError.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <QImageWriter>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace dravolin {
namespace {

using testing::TempDir;
using testing::WriteBytes;

using Rows = std::vector<std::string>;
using Palette = std::map<char, QRgb>;

// Six colours far apart, one per letter.
const Palette kColours = {{'A', qRgb(200, 30, 30)},  {'B', qRgb(30, 180, 40)},  {'C', qRgb(20, 40, 210)},
                          {'D', qRgb(220, 210, 30)}, {'E', qRgb(190, 40, 180)}, {'F', qRgb(30, 190, 200)}};
// All six letters differ and the rows are longer than they are many, so each mirroring or turn
// gives a different arrangement, and a quarter turn also swaps width and height. A reader that
// picks the wrong turn therefore cannot pass by chance.
const Rows kStored = {"ABC", "DEF"};

// Blocks of `block` × `block` pixels, one per letter: lossy formats keep a block's middle.
QImage Blocks(const Rows& rows, const Palette& palette, int block,
              QImage::Format format = QImage::Format_ARGB32) {
    // The width comes from the first row alone, so there must be at least one row and the others
    // must be as long as the first.
    QImage image(static_cast<int>(rows[0].size()) * block, static_cast<int>(rows.size()) * block, format);
    const bool indexed = format == QImage::Format_Indexed8;
    // The table follows the map's order, by letter, so with kColours 'A' is entry 0 and 'C' entry
    // 2. It is used for indexed pictures only, where setPixel takes a table index instead of a
    // colour.
    QList<QRgb> table;
    for (const auto& [letter, colour] : palette) {
        table << colour;
    }
    if (indexed) {
        image.setColorTable(table);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Integer division maps a pixel to its letter: with blocks of 8, columns 8 to 15 all
            // give letter 1. A letter that the palette lacks makes at() throw.
            const QRgb colour = palette.at(rows[y / block][x / block]);
            image.setPixel(x, y, indexed ? static_cast<uint>(table.indexOf(colour)) : colour);
        }
    }
    return image;
}

// Copies row by row because QImage pads its rows to whole 32-bit words: three pixels take 9 bytes,
// but the next row starts 12 bytes on. The bytes go blue, green, red, the order in which the test
// below reads them back.
Bitmap AsBitmap(const QImage& image) {
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    Bitmap bitmap(bgr.width(), bgr.height());
    for (int y = 0; y < bgr.height(); ++y) {
        std::memcpy(bitmap.ScanLine(y), bgr.constScanLine(y), std::size_t(bgr.width()) * 3);
    }
    return bitmap;
}

// A failed assertion here returns from this function only, so the caller carries on, with the test
// already marked as failed. The macro also needs the function to return void.
void WriteWithQt(const std::string& path, const QImage& image, const char* format,
                 QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    QImageWriter writer(QString::fromStdString(path), format);
    writer.setQuality(100);
    writer.setTransformation(turn);
    ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

// Each letter fills 8 × 8 pixels starting at a multiple of 8, the grid on which JPEG transforms
// its data, so no such brightness block holds two colours. The picture is 24 × 16 pixels.
void WriteJpegBlocks(const std::string& path, testing::JpegEncoding encoding = {}) {
    testing::WriteJpeg(path, AsBitmap(Blocks(kStored, kColours, 8)), encoding);
}

// Two frames, 1 × 1: red, then blue. The reader shows the first.
const std::vector<uint8_t> kTwoFrameGif = {
    'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,   // screen 1 × 1, two global colours
    0xC8, 0x1E, 0x1E, 0, 0, 0,                                // red (200, 30, 30), black
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,                          // frame 1: global colours
    2, 2, 0x44, 0x01, 0,                                      // pixel: colour 0
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80,                       // frame 2: its own two colours
    0x14, 0x28, 0xD2, 0, 0, 0,                                // blue (20, 40, 210), black
    2, 2, 0x44, 0x01, 0,                                      // pixel: colour 0
    ';'};

// A PNG with an eXIf chunk (a bare TIFF block, big-endian here) after its header.
void WritePngWithExif(const std::string& path, uint16_t orientation) {
    WriteWithQt(path, Blocks(kStored, kColours, 1), "png");
    // The orientation is written as a zero byte and then its low byte, so only values up to 255
    // survive; the cases use 3 and 6.
    const std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                                       0, static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> png = testing::ReadBytes(path);
    // The length counts the data alone, without the chunk's type and checksum. It is written into
    // the last of four bytes, so the data must stay below 256 bytes; here it has 26.
    std::vector<uint8_t> chunk = {0, 0, 0, static_cast<uint8_t>(exif.size()), 'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    // A PNG checksum covers the type and the data but not the length, hence the four bytes
    // skipped. It has to be taken before its own bytes are appended, most significant first.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    chunk.insert(chunk.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    // The 33 bytes are 8 of signature and 25 of IHDR chunk: 4 for the length, 4 for the type, 13
    // of data and 4 of checksum. PNG wants IHDR to be the first chunk, so nothing may go in
    // earlier.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end()); // after the signature and IHDR
    WriteBytes(path, png);
}

// A WebP made extended (a VP8X chunk first) with an EXIF chunk after the image, as cameras and
// editors write it.
void WriteWebpWithExif(const std::string& path, uint16_t orientation) {
    const QImage image = Blocks(kStored, kColours, 8, QImage::Format_RGB32);
    WriteWithQt(path, image, "webp");
    const std::vector<uint8_t> simple = testing::ReadBytes(path);
    // The first chunk's name follows the 12 bytes of the RIFF header. Comparing three letters
    // accepts both the lossy "VP8 " and the lossless "VP8L", whichever the encoder chose.
    ASSERT_EQ(std::string(simple.begin() + 12, simple.begin() + 15), "VP8");
    const auto le24 = [](int v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; };
    // The chunk size of 10 is made up of the four bytes that end this list and the two sides of
    // three bytes each that the loop below appends.
    std::vector<uint8_t> webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x08, 0, 0, 0};
    // The format stores each side less one: the picture of 24 × 16 pixels is written as 23 and 15,
    // least significant byte first.
    for (const int side : {image.width() - 1, image.height() - 1}) {
        const std::vector<uint8_t> bytes = le24(side);
        webp.insert(webp.end(), bytes.begin(), bytes.end());
    }
    // The image chunk is copied with its own name and size, so it stays valid as it is; only the
    // old 12-byte file header is left behind.
    webp.insert(webp.end(), simple.begin() + 12, simple.end());
    const std::vector<uint8_t> exif = testing::ExifWithOrientation(orientation); // "Exif\0\0" first
    // The size goes into a single byte, so the block must be shorter than 256 bytes. RIFF pads
    // chunks of odd size and no padding is added here, so its size must also be even.
    webp.insert(webp.end(), {'E', 'X', 'I', 'F', static_cast<uint8_t>(exif.size()), 0, 0, 0});
    webp.insert(webp.end(), exif.begin(), exif.end());
    // The RIFF size counts everything after its own field, that is, all but the first 8 bytes. It
    // is known only once the last chunk is in, so the zeros put at bytes 4 to 7 are filled in now.
    const auto riff = static_cast<uint32_t>(webp.size() - 8);
    for (int i = 0; i < 4; ++i) {
        webp[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    }
    WriteBytes(path, webp);
}

// One file to write and what must be read from it. The expected rows and colours are given apart
// from what `write` stores, since turning and mixing with white change them; `block` must equal
// the block size that was written.
struct FormatCase {
    const char* name;
    const char* fileName;
    std::function<void(const std::string& path)> write;
    Rows upright;      // the letters expected, row by row, after reading
    Palette palette;   // the colours expected for the letters
    int block = 1;     // pixels per letter
    // Zero for formats that keep colours exactly; the JPEG and WebP cases allow 12 for lossy
    // coding, and the transparent PNG allows 1 for rounding when mixed with white.
    int tolerance = 0; // per colour byte
};

// The fixture only carries the parameter. Its cases run as the suite "Cases/PictureFormats", so
// the plain tests named PictureFormats further down form a separate suite.
class PictureFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormats, OpenUprightInColourWhateverTheirName) {
    const FormatCase& c = GetParam();
    TempDir dir;
    // One case puts its file in a folder whose name contains ".jpg", and that folder has to exist
    // before the file can be written.
    std::filesystem::create_directories(std::filesystem::path(dir.File(c.fileName)).parent_path());
    const std::string path = dir.File(c.fileName);
    c.write(path);

    const Bitmap read = ReadColorImage(path);

    // The size is asserted before any pixel is looked at, because with a smaller picture the loops
    // below would read past its rows.
    ASSERT_EQ(read.Width(), static_cast<int32_t>(c.upright[0].size()) * c.block);
    ASSERT_EQ(read.Height(), static_cast<int32_t>(c.upright.size()) * c.block);
    for (std::size_t by = 0; by < c.upright.size(); ++by) {
        for (std::size_t bx = 0; bx < c.upright[by].size(); ++bx) {
            const QRgb expected = c.palette.at(c.upright[by][bx]);
            // Looks at the middle pixel of each block, away from the edges that lossy coding
            // blurs. With blocks of 8, the second letter is read at column 12, byte 36; with
            // blocks of 1 the offset is 0. The bytes there are blue, green and red.
            const uint8_t* at = read.ScanLine(int32_t(by) * c.block + c.block / 2) + 3 * (int32_t(bx) * c.block + c.block / 2);
            EXPECT_NEAR(at[0], qBlue(expected), c.tolerance) << "block " << bx << "," << by;
            EXPECT_NEAR(at[1], qGreen(expected), c.tolerance) << "block " << bx << "," << by;
            EXPECT_NEAR(at[2], qRed(expected), c.tolerance) << "block " << bx << "," << by;
        }
    }
}

// Every orientation stores the same pixels and differs only in its Exif value, so `upright` is
// what the reader must make of them. For 6, a quarter turn clockwise, the left column read from
// the bottom becomes the top row: ABC over DEF gives DA, EB, FC.
FormatCase Jpeg(const char* name, const char* fileName, uint16_t orientation, Rows upright) {
    return {name, fileName,
            [orientation](const std::string& path) {
                testing::JpegEncoding encoding;
                encoding.exif = testing::ExifWithOrientation(orientation);
                WriteJpegBlocks(path, encoding);
            },
            upright, kColours, 8, 12};
}

// The format is passed apart from the file name, so that a PNG can be stored as "p.jpg". The
// lambda captures by value because it runs long after this function has returned.
FormatCase Qt(const char* name, const char* fileName, const char* format,
              QImage::Format pixels = QImage::Format_ARGB32, int block = 1, int tolerance = 0) {
    return {name, fileName,
            [=](const std::string& path) { WriteWithQt(path, Blocks(kStored, kColours, block, pixels), format); },
            kStored, kColours, block, tolerance};
}

const Palette kGreys = {{'A', qRgb(0, 0, 0)}, {'B', qRgb(90, 90, 90)}, {'C', qRgb(255, 255, 255)}};
const Palette kSeeThrough = {{'A', qRgba(200, 30, 30, 0)}, {'B', qRgba(30, 180, 40, 255)}, {'C', qRgba(0, 0, 0, 51)}};
// What kSeeThrough must look like over white. 'A' has alpha 0, so its red vanishes; 'B' is opaque
// and stays; 'C' is black at alpha 51, a fifth of 255, which leaves four fifths of white: 204.
const Palette kOnWhite = {{'A', qRgb(255, 255, 255)}, {'B', qRgb(30, 180, 40)}, {'C', qRgb(204, 204, 204)}};
// Holds only the red of the first frame, so showing the blue second frame would fail the case.
const Palette kFirstFrame = {{'A', qRgb(200, 30, 30)}};

// GoogleTest builds the test names from the `name` fields through the lambda at the end, so each
// must be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFormats,
    ::testing::Values(
        FormatCase{"Bmp", "p.bmp", [](const std::string& path) { WriteBmpFile(path, AsBitmap(Blocks(kStored, kColours, 1))); },
                   kStored, kColours},
        FormatCase{"BmpInAFolderNamedJpg", "old.jpg.files/tree.bmp",
                   [](const std::string& path) { WriteBmpFile(path, AsBitmap(Blocks(kStored, kColours, 1))); }, kStored, kColours},
        FormatCase{"BmpNamedPng", "p.png", [](const std::string& path) { WriteBmpFile(path, AsBitmap(Blocks(kStored, kColours, 1))); },
                   kStored, kColours},
        Jpeg("JpegAsStored", "IMG_0042.jpeg", 1, kStored),
        Jpeg("JpegMirrored", "p.JPG", 2, {"CBA", "FED"}),
        Jpeg("JpegHalfTurned", "p.jpe", 3, {"FED", "CBA"}),
        Jpeg("JpegUpsideDown", "p.jfif", 4, {"DEF", "ABC"}),
        Jpeg("JpegTransposed", "p.jpg", 5, {"AD", "BE", "CF"}),
        Jpeg("JpegPortrait", "IMG_0043.JPEG", 6, {"DA", "EB", "FC"}),
        Jpeg("JpegTransversed", "p.jpg", 7, {"FC", "EB", "DA"}),
        Jpeg("JpegTurnedAnticlockwise", "p.jpg", 8, {"CF", "BE", "AD"}),
        Jpeg("JpegNamedBmp", "photo.bmp", 6, {"DA", "EB", "FC"}),
        FormatCase{"JpegWithABrokenExifBlock", "p.jpg",
                   [](const std::string& path) {
                       // Damaged orientation data must not cost the user the picture: the rows are
                       // expected just as they are stored, with no turn and no error.
                       testing::JpegEncoding encoding;
                       encoding.exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1};
                       WriteJpegBlocks(path, encoding);
                   },
                   kStored, kColours, 8, 12},
        Qt("Png", "p.png", "png"),
        Qt("PngNamedJpg", "p.jpg", "png"),
        Qt("Png16Bit", "p.png", "png", QImage::Format_RGBA64),
        Qt("PngPalette", "p.png", "png", QImage::Format_Indexed8),
        FormatCase{"PngGrey", "p.png",
                   [](const std::string& path) { WriteWithQt(path, Blocks({"ABC"}, kGreys, 1, QImage::Format_Grayscale8), "png"); },
                   {"ABC"}, kGreys},
        FormatCase{"PngTransparentOverWhite", "p.png",
                   [](const std::string& path) { WriteWithQt(path, Blocks({"ABC"}, kSeeThrough, 1), "png"); },
                   {"ABC"}, kOnWhite, 1, 1},
        Qt("Tiff", "p.tif", "tiff"),
        FormatCase{"TiffPortrait", "p.tiff",
                   [](const std::string& path) {
                       // The turn is handed to Qt's writer along with the unturned picture. The
                       // rows expected are those of a quarter turn clockwise, the same as for Exif
                       // orientation 6.
                       WriteWithQt(path, Blocks(kStored, kColours, 1), "tiff", QImageIOHandler::TransformationRotate90);
                   },
                   {"DA", "EB", "FC"}, kColours},
        Qt("WebP", "p.webp", "webp", QImage::Format_ARGB32, 8, 12),
        FormatCase{"PngPortrait", "p.png", [](const std::string& path) { WritePngWithExif(path, 6); },
                   {"DA", "EB", "FC"}, kColours},
        FormatCase{"PngHalfTurned", "p.png", [](const std::string& path) { WritePngWithExif(path, 3); },
                   {"FED", "CBA"}, kColours},
        FormatCase{"WebPPortrait", "p.webp", [](const std::string& path) { WriteWebpWithExif(path, 6); },
                   {"DA", "EB", "FC"}, kColours, 8, 12},
        FormatCase{"WebPTurnedAnticlockwise", "p.webp", [](const std::string& path) { WriteWebpWithExif(path, 8); },
                   {"CF", "BE", "AD"}, kColours, 8, 12},
        FormatCase{"GifFirstFrame", "p.gif", [](const std::string& path) { WriteBytes(path, kTwoFrameGif); },
                   {"A"}, kFirstFrame},
        Qt("Ppm", "p.ppm", "ppm"),
        FormatCase{"Pgm", "p.pgm",
                   [](const std::string& path) { WriteWithQt(path, Blocks({"ABC"}, kGreys, 1, QImage::Format_Grayscale8), "pgm"); },
                   {"ABC"}, kGreys}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFormats, ContentNoReaderKnowsIsRefusedWithAMessage) {
    TempDir dir;
    // Plain text under a picture's name: the extension must not get it accepted.
    WriteBytes(dir.File("notes.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
    try {
        ReadColorImage(dir.File("notes.png"));
        FAIL() << "read without error";
    } catch (const ImageReadError& error) {
        EXPECT_NE(std::string(error.what()).find("not a picture Dravolin! can open"), std::string::npos)
            << error.what();
    }
}

// A picture whose data ends early is refused as damaged, whatever its format, with the format
// named: a cut GIF too, which Qt would show with its missing rows painted.
TEST(PictureFormats, APictureCutShortIsRefused) {
    TempDir dir;
    QImage image(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            // The colours vary so that the compressed files do not shrink to little more than
            // their headers. The factors keep red and green within a byte: 59 × 4 = 236 and 39 × 6
            // = 234.
            image.setPixel(x, y, qRgb(x * 4, y * 6, (x * y) % 256));
        }
    }
    // The GIF's header and colours take 19 bytes, the first frame's description 10 and its pixel
    // data 5. Cutting at 34 thus leaves the first frame whole but drops the second and the end
    // mark, and cutting at 26 stops inside the first frame's description.
    std::map<std::string, std::vector<uint8_t>> whole = {
        {"gif, its second frame gone", std::vector<uint8_t>(kTwoFrameGif.begin(), kTwoFrameGif.begin() + 34)},
        {"gif, cut in its first frame", std::vector<uint8_t>(kTwoFrameGif.begin(), kTwoFrameGif.begin() + 26)},
    };
    for (const char* format : {"png", "tiff", "webp", "ppm"}) {
        const std::string path = dir.File(std::string("whole.") + format);
        ASSERT_TRUE(image.save(QString::fromStdString(path), format)) << format;
        std::vector<uint8_t> bytes = testing::ReadBytes(path);
        // Keeping three tenths leaves the start of the file, by which its format is recognised,
        // and loses the rest.
        bytes.resize(bytes.size() * 3 / 10);
        whole[format] = bytes;
    }
    for (const auto& [name, bytes] : whole) {
        const std::string path = dir.File("cut.jpg"); // the content decides, not the name
        WriteBytes(path, bytes);
        try {
            ReadColorImage(path);
            ADD_FAILURE() << name << " was read";
        } catch (const ImageReadError& error) {
            const std::string what = error.what();
            // Either wording will do, as the cut may be noticed by different checks depending on
            // the format.
            EXPECT_TRUE(what.find("damaged") != std::string::npos || what.find("not a readable ") != std::string::npos)
                << name << ": " << what;
            // If the format's name were empty, the message would have two spaces in a row between
            // "readable" and "picture".
            EXPECT_EQ(what.find("readable  picture"), std::string::npos) << name << ": " << what; // named
        }
    }
}

// Memory running out while the decoded picture is turned into colour bytes is said so: never an
// empty picture that a writer would then write as if all went well.
TEST(PictureFormats, NoMemoryToConvertADecodedPictureIsSaid) {
#ifdef DRAVOLIN_ADDRESS_SPACE_IS_RESERVED
    GTEST_SKIP() << "sanitizers reserve the address space an allocation limit would measure";
#else
    const testing::FreedMemoryGivenBack givenBack; // the picture made here leaves no room behind
    TempDir dir;
    const std::string path = dir.File("deep.png");
    QImage deep(4000, 4000, QImage::Format_RGBA64); // decoded: 128 MB; as colour bytes 48 MB more
    deep.fill(QColor(200, 100, 50));
    ASSERT_TRUE(deep.save(QString::fromStdString(path), "png"));
    deep = QImage();
    // In this style the child process starts the test program afresh and runs this test from its
    // beginning up to the statement below, instead of carrying on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The spare room is 150 × 2^20 bytes, about 157 MB. The decoded picture takes 128 MB of it,
    // leaving some 29 MB, too little for the 48 MB of colour bytes, so it is the conversion that
    // fails and not the decoding.
    EXPECT_EXIT(testing::ExitWithSpareAddressSpace(std::size_t{150} << 20, [&dir, &path] {
                    bool said = false;
                    try {
                        ReadColorImage(path);
                    } catch (const ImageReadError& error) {
                        said = std::string(error.what()).find("not enough memory to open it") != std::string::npos;
                    }
                    // The child ends by exiting, which skips the destructors of local objects, so
                    // its folder is removed by hand.
                    dir.Remove();
                    return said;
                }),
                ::testing::ExitedWithCode(0), "");
#endif
}

// The header of a PNG of width × height pixels, `bits` a channel (RGB), then a few rows of data:
// Qt decides whether it will decode it from the header alone.
std::vector<uint8_t> PngHead(uint32_t width, uint32_t height, uint8_t bits) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one chunk: length, type, data, checksum. The checksum is taken over type and data
    // together, so the two are joined first.
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const auto size = static_cast<uint32_t>(data.size());
        png.insert(png.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        png.insert(png.end(), typed.begin(), typed.end());
        const uint32_t crc = static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
        png.insert(png.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    };
    const auto big = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; };
    std::vector<uint8_t> header = big(width);
    const std::vector<uint8_t> h = big(height);
    header.insert(header.end(), h.begin(), h.end());
    header.insert(header.end(), {bits, 2, 0, 0, 0});
    chunk("IHDR", header);
    // Four rows, each with one filter byte before its pixels: at 12000 pixels and 16 bits that is
    // 4 × 72001 bytes. The header promises `height` rows, so the data always ends early for the
    // sizes used here.
    std::vector<uint8_t> rows(4 * (1 + width * 3 * bits / 8), 0);
    // compress() needs room for the worst case and reports the size it really used through
    // `length`, to which the buffer is then cut.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf length = static_cast<uLongf>(packed.size());
    compress(packed.data(), &length, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(length);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

// A picture too large for Qt to hold decoded (144 MP at 16 bits a channel: over a gigabyte) is
// said to be so, not called unreadable with no format named.
TEST(PictureFormats, APictureTooLargeToDecodeSaysSo) {
    TempDir dir;
    // At 8 bytes a pixel the first picture needs 1152 MB and the second 32 MB, so the reader's
    // memory limit has to lie between the two. The second shows that the size message is not given
    // for every broken PNG of 16 bits.
    const struct {
        uint32_t side;
        uint8_t bits;
        const char* message;
    } cases[] = {{12000, 16, "the picture has 12000 × 12000 pixels, too large for the memory allowed"},
                 {2000, 16, "not a readable PNG picture"}}; // decoded in the limit, then found cut short
    for (const auto& c : cases) {
        const std::string path = dir.File("big.png");
        WriteBytes(path, PngHead(c.side, c.side, c.bits));
        try {
            ReadColorImage(path);
            ADD_FAILURE() << int(c.bits) << " bits read";
        } catch (const ImageReadError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// Formats Qt reads that are no pictures to trace: SVG (whose reader loads the files it names),
// XBM, XPM, ICO. Each is refused by its content, whatever its name.
TEST(PictureFormats, OnlyTheNamedFormatsAreRead) {
    TempDir dir;
    // The SVG below points at a picture that really exists, so its refusal cannot come from a
    // missing file.
    const std::string otherPicture = dir.File("other.png");
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(otherPicture));
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                            "width='4' height='4'><image width='4' height='4' xlink:href='" +
                            otherPicture + "'/></svg>\n";
    WriteBytes(dir.File("svg.jpg"), std::vector<uint8_t>(svg.begin(), svg.end()));
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::white);
    for (const char* format : {"xbm", "xpm", "ico"}) {
        // The format is named explicitly, as Qt would otherwise choose the writer by the ".jpg"
        // ending.
        ASSERT_TRUE(small.save(QString::fromStdString(dir.File(std::string(format) + ".jpg")), format)) << format;
    }
    for (const char* name : {"svg.jpg", "xbm.jpg", "xpm.jpg", "ico.jpg"}) {
        // The quick check and the full read must agree: what the first turns down, the second
        // refuses with the same message for all four.
        EXPECT_FALSE(LooksLikePicture(dir.File(name))) << name;
        try {
            ReadColorImage(dir.File(name));
            ADD_FAILURE() << name << " was read";
        } catch (const ImageReadError& error) {
            EXPECT_NE(std::string(error.what()).find("not a picture Dravolin! can open"), std::string::npos)
                << error.what();
        }
    }
    // The counterpart to the refusals: a real PNG passes the same check, so it does not simply say
    // no to everything.
    EXPECT_TRUE(LooksLikePicture(otherPicture));
}

} // namespace
} // namespace dravolin
