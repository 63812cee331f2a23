// Writes the seed corpus: small valid inputs for each fuzz target.
//   dravolin-fuzz-seeds FOLDER     (makes FOLDER/project, FOLDER/jpeg, FOLDER/bmp, FOLDER/qtimage,
//                                   FOLDER/engine)

#include "../tests/engine/ImageFiles.h"
#include "io/BmpWriter.h"
#include "io/ProjectFile.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using dravolin::Bitmap;
namespace fs = std::filesystem;

// Each row starts from its own ScanLine, so a stride longer than 3 * width does no harm. The casts
// wrap modulo 256: at x = 8 the first byte is 320 - 256 = 64. The third byte is a hard edge, 0
// left of width / 2 and 255 from there on; for width 9 the step is at x = 4.
Bitmap Picture(int width, int height) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* at = picture.ScanLine(y) + 3 * x;
            at[0] = static_cast<uint8_t>(x * 40);
            at[1] = static_cast<uint8_t>(y * 60);
            at[2] = static_cast<uint8_t>(x < width / 2 ? 0 : 255);
        }
    }
    return picture;
}

// The picture's bytes taken as C, M, Y with K 255.
std::vector<uint8_t> CmykSamples(const Bitmap& picture) {
    // Four bytes per pixel, packed without row padding: the 9 by 7 picture gives 252 bytes.
    std::vector<uint8_t> samples;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const uint8_t* at = picture.ScanLine(y) + 3 * x;
            samples.insert(samples.end(), {at[0], at[1], at[2], 255});
        }
    }
    return samples;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: dravolin-fuzz-seeds FOLDER\n");
        return 2;
    }
    const fs::path folder(argv[1]);
    // The folders come first because QImage::save does not make missing ones. Folders that already
    // exist are accepted, so the program can run again over the same corpus.
    for (const char* kind : {"project", "jpeg", "bmp", "qtimage", "engine"}) {
        fs::create_directories(folder / kind);
    }
    for (const int size : {1, 2, 5}) {
        std::vector<dravolin::RichPixel> pixels(static_cast<std::size_t>(size) * size);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Groups and states cycle 0, 1, 2, so the one-pixel project holds just zeros and the
            // larger ones hold each value. Red wraps: pixel 6 gets 300 - 256 = 44.
            pixels[i].group = static_cast<int32_t>(i % 3);
            pixels[i].editState = static_cast<uint8_t>(i % 3);
            pixels[i].red = static_cast<uint8_t>(i * 50);
        }
        dravolin::WriteProjectFile((folder / "project" / ("p" + std::to_string(size) + ".dvl")).string(), 1,
                                   size, size, pixels, 40 + size);
    }
    // The odd size matters: 9 pixels of 3 bytes make 27, which a bitmap file pads to 28, and
    // neither side fills whole 8 by 8 JPEG blocks.
    const Bitmap picture = Picture(9, 7);
    using dravolin::testing::WriteJpeg;
    WriteJpeg((folder / "jpeg" / "colour.jpg").string(), picture);
    WriteJpeg((folder / "jpeg" / "progressive.jpg").string(), picture, {.progressive = true});
    WriteJpeg((folder / "jpeg" / "grey.jpg").string(), picture, {.stored = JCS_GRAYSCALE});
    // Both files get the same four-channel samples; just the colour space stored in the file
    // differs.
    for (const auto& [name, stored] : {std::pair{"cmyk.jpg", JCS_CMYK}, std::pair{"ycck.jpg", JCS_YCCK}}) {
        WriteJpeg((folder / "jpeg" / name).string(), picture.Width(), picture.Height(), JCS_CMYK, 4,
                  CmykSamples(picture), {.stored = stored});
    }
    dravolin::WriteBmpFile((folder / "bmp" / "rgb24.bmp").string(), picture);
    // Wraps the picture's memory without copying, so `picture` must outlive `image`. The stride is
    // passed because rows may be longer than their pixels.
    const QImage image(picture.ScanLine(0), picture.Width(), picture.Height(),
                       static_cast<qsizetype>(picture.Stride()), QImage::Format_BGR888);
    image.convertToFormat(QImage::Format_Indexed8).save(QString::fromStdString((folder / "bmp" / "palette8.bmp").string()));
    image.convertToFormat(QImage::Format_Mono).save(QString::fromStdString((folder / "bmp" / "mono.bmp").string()));
    image.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString((folder / "bmp" / "argb32.bmp").string()));
    for (const char* format : {"png", "tiff", "webp", "gif", "ppm", "pgm"}) {
        image.save(QString::fromStdString((folder / "qtimage" / (std::string("seed.") + format)).string()), format);
    }
    // Sixteen bits per channel, to reach the decoding of deep PNG files.
    image.convertToFormat(QImage::Format_RGBA64).save(QString::fromStdString((folder / "qtimage" / "deep.png").string()));
    using dravolin::testing::WriteBytes;
    // Read by the Engine target: 12, 9, 50, 0 give width 13, height 10, sensitivity 51 and palette
    // 0. Then come the pixels; 200 has both top bits set, so the 20 after it is its edit state.
    // Pixels past the last byte read as zero.
    WriteBytes((folder / "engine" / "squares").string(), {12, 9, 50, 0, 1, 1, 5, 5, 200, 20, 64, 64, 128, 3, 3, 3});
    WriteBytes((folder / "engine" / "noise").string(), {20, 20, 90, 7, 13, 200, 31, 77, 2, 250, 9, 100, 42, 1, 3, 5, 8, 13, 21, 34});
    return 0;
}
