// Writes a photo-like picture as a binary PPM on standard output, for cjpeg to turn into the
// JPEG that the batch tool is timed on:  dravolin-make-photo WIDTH HEIGHT > photo.ppm

#include "PhotoLikeImage.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: dravolin-make-photo WIDTH HEIGHT > photo.ppm\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const dravolin::Bitmap image = dravolin::bench::MakePhotoLikeImage(width, height);
    std::printf("P6 %d %d 255\n", width, height);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const unsigned char* bgr = image.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = bgr[3 * x + 2];
            row[3 * x + 1] = bgr[3 * x + 1];
            row[3 * x + 2] = bgr[3 * x];
        }
        std::fwrite(row.data(), 1, row.size(), stdout);
    }
    return 0;
}
