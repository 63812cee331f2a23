/*
 * Each pixel takes a gradient, or the last of 40 random discs covering it, plus noise per channel.
 * One generator feeds the discs, then the noise row by row, so an added or reordered draw changes
 * the picture.
 */
#pragma once

// A synthetic photograph for measurements: smooth gradients, fine noise and sharp-edged shapes,
// the mix that makes region growing both merge long chains and split at edges.

#include "io/Bitmap.h"

#include <cstdint>
#include <random>

namespace dravolin::bench {

inline Bitmap MakePhotoLikeImage(int32_t width, int32_t height, uint32_t seed = 7) {
    Bitmap image(width, height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-3, 3);
    // Width and height must be at least 1: a distribution from 0 to -1 is undefined.
    std::uniform_int_distribution<int32_t> column(0, width - 1), row(0, height - 1);
    struct Disc {
        int32_t x, y, radius;
        uint8_t blue, green, red;
    };
    std::vector<Disc> discs;
    for (int i = 0; i < 40; ++i) {
        // At width 4000 the remainder by 501 gives radii from 20 to 520.
        discs.push_back({column(random), row(random), 20 + column(random) % (width / 8 + 1),
                         uint8_t(random()), uint8_t(random()), uint8_t(random())});
    }
    // 250 + 63 + 3 is 316, which a bare cast would wrap to 60.
    const auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* line = image.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            int blue = 60 + 120 * x / width, green = 40 + 160 * y / height, red = 200 - 100 * x / width;
            for (const Disc& d : discs) {
                const int64_t dx = x - d.x, dy = y - d.y;
                if (dx * dx + dy * dy < int64_t{d.radius} * d.radius) {
                    // The remainder keeps the sign of dx and drops from 63 to 0 at 64, so discs
                    // have inner edges too.
                    blue = d.blue + int(dx % 64);
                    green = d.green;
                    red = d.red + int(dy % 64);
                }
            }
            line[3 * x] = clamp(blue + noise(random));
            line[3 * x + 1] = clamp(green + noise(random));
            line[3 * x + 2] = clamp(red + noise(random));
        }
    }
    return image;
}

} // namespace dravolin::bench
