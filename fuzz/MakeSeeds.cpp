// Writes the seed corpus: small valid inputs for each fuzz target.
//   dravolin-fuzz-seeds FOLDER     (makes FOLDER/project, FOLDER/jpeg, FOLDER/bmp, FOLDER/engine)

#include "io/BmpWriter.h"
#include "io/ProjectFile.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using dravolin::Bitmap;
namespace fs = std::filesystem;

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

// `cmyk`: the picture's bytes taken as C, M, Y with K 255, written as a CMYK JPEG.
void WriteJpeg(const fs::path& path, const Bitmap& picture, J_COLOR_SPACE space, bool progressive,
               bool cmyk = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(picture.Width());
    info.image_height = static_cast<JDIMENSION>(picture.Height());
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, space);
    std::vector<uint8_t> cmykRow(static_cast<std::size_t>(picture.Width()) * 4, 255);
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(picture.ScanLine(static_cast<int>(info.next_scanline)));
        if (cmyk) {
            for (int x = 0; x < picture.Width(); ++x) {
                std::copy_n(row + 3 * x, 3, cmykRow.begin() + 4 * x);
            }
            row = cmykRow.data();
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: dravolin-fuzz-seeds FOLDER\n");
        return 2;
    }
    const fs::path folder(argv[1]);
    for (const char* kind : {"project", "jpeg", "bmp", "engine"}) {
        fs::create_directories(folder / kind);
    }
    for (const int size : {1, 2, 5}) {
        std::vector<dravolin::RichPixel> pixels(static_cast<std::size_t>(size) * size);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i].group = static_cast<int32_t>(i % 3);
            pixels[i].editState = static_cast<uint8_t>(i % 3);
            pixels[i].red = static_cast<uint8_t>(i * 50);
        }
        dravolin::WriteProjectFile((folder / "project" / ("p" + std::to_string(size) + ".dvl")).string(), 1,
                                   size, size, pixels, 40 + size);
    }
    const Bitmap picture = Picture(9, 7);
    WriteJpeg(folder / "jpeg" / "colour.jpg", picture, JCS_YCbCr, false);
    WriteJpeg(folder / "jpeg" / "progressive.jpg", picture, JCS_YCbCr, true);
    WriteJpeg(folder / "jpeg" / "grey.jpg", picture, JCS_GRAYSCALE, false);
    WriteJpeg(folder / "jpeg" / "cmyk.jpg", picture, JCS_CMYK, false, true);
    WriteJpeg(folder / "jpeg" / "ycck.jpg", picture, JCS_YCCK, false, true);
    dravolin::WriteBmpFile((folder / "bmp" / "rgb24.bmp").string(), picture);
    const QImage image(picture.ScanLine(0), picture.Width(), picture.Height(),
                       static_cast<qsizetype>(picture.Stride()), QImage::Format_BGR888);
    image.convertToFormat(QImage::Format_Indexed8).save(QString::fromStdString((folder / "bmp" / "palette8.bmp").string()));
    image.convertToFormat(QImage::Format_Mono).save(QString::fromStdString((folder / "bmp" / "mono.bmp").string()));
    image.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString((folder / "bmp" / "argb32.bmp").string()));
    WriteBytes(folder / "engine" / "squares", {12, 9, 50, 0, 1, 1, 5, 5, 200, 20, 64, 64, 128, 3, 3, 3});
    WriteBytes(folder / "engine" / "noise", {20, 20, 90, 7, 13, 200, 31, 77, 2, 250, 9, 100, 42, 1, 3, 5, 8, 13, 21, 34});
    return 0;
}
