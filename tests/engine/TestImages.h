#pragma once

// Small pictures for the engine tests, built from colours or from a seeded random source.

#include "io/Bitmap.h"
#include "segment/RichPixel.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace dravolin::testing {

struct Rgb {
    uint8_t red, green, blue;
};

inline RichPixel PixelOf(Rgb colour) {
    RichPixel pixel;
    pixel.red = colour.red;
    pixel.green = colour.green;
    pixel.blue = colour.blue;
    return pixel;
}

// Records from rows of letters: each letter names a colour of `palette` ('A' is palette[0]).
inline std::vector<RichPixel> PixelsFromRows(const std::vector<std::string>& rows,
                                              const std::vector<Rgb>& palette) {
    std::vector<RichPixel> pixels;
    for (const std::string& row : rows) {
        for (char letter : row) {
            pixels.push_back(PixelOf(palette.at(letter - 'A')));
        }
    }
    return pixels;
}

// Records whose groups are given as rows of digits; every record esAuto.
inline std::vector<RichPixel> PixelsWithGroups(const std::vector<std::string>& rows) {
    std::vector<RichPixel> pixels;
    for (const std::string& row : rows) {
        for (char digit : row) {
            RichPixel pixel;
            pixel.group = digit - '0';
            pixels.push_back(pixel);
        }
    }
    return pixels;
}

inline std::vector<int32_t> GroupsOf(std::span<const RichPixel> pixels) {
    std::vector<int32_t> groups;
    for (const RichPixel& pixel : pixels) {
        groups.push_back(pixel.group);
    }
    return groups;
}

enum class Texture { Noise, Gradient, FewColours, PhotoLike };

// A picture of the given kind; the same seed always gives the same picture.
inline std::vector<RichPixel> MakePixels(Texture texture, int32_t width, int32_t height,
                                         uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> small(-6, 6);
    std::uniform_int_distribution<int> pick(0, 3);
    const Rgb few[4] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {30, 30, 200}};
    std::vector<RichPixel> pixels(static_cast<std::size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            Rgb colour{};
            switch (texture) {
            case Texture::Noise:
                colour = {uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random))};
                break;
            case Texture::Gradient:
                colour = {uint8_t((x * 7 + y) & 255), uint8_t((y * 5) & 255),
                          uint8_t((x * 3 + y * 2) & 255)};
                break;
            case Texture::FewColours:
                colour = few[pick(random)];
                break;
            case Texture::PhotoLike: {
                const int base = ((x / 9 + y / 7) % 3) * 80 + (x + y) / 4;
                const auto jitter = [&](int v) { return uint8_t(std::clamp(v + small(random), 0, 255)); };
                colour = {jitter(base % 256), jitter((base * 2) % 256), jitter(255 - base % 256)};
                break;
            }
            }
            pixels[static_cast<std::size_t>(y) * width + x] = PixelOf(colour);
        }
    }
    return pixels;
}

inline Bitmap BitmapFromPixels(std::span<const RichPixel> pixels, int32_t width, int32_t height) {
    Bitmap bitmap(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const RichPixel& pixel = pixels[static_cast<std::size_t>(y) * width + x];
            uint8_t* at = bitmap.ScanLine(y) + 3 * x;
            at[0] = pixel.blue;
            at[1] = pixel.green;
            at[2] = pixel.red;
        }
    }
    return bitmap;
}

// The black pixels of an OutLine as rows of '#' (black) and '.' (white).
inline std::vector<std::string> BlackPixels(const Bitmap& outLine) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < outLine.Width(); ++x) {
            row += outLine.ScanLine(y)[3 * x] == 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// White, 120 × 90, with a dark rectangle (a long outline) and four dark 2 × 2 dots, whose
// outlines are specks.
inline Bitmap SpecksPicture() {
    Bitmap picture(120, 90);
    const auto dark = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y) {
            std::fill_n(picture.ScanLine(y) + 3 * left, 3 * (right - left), uint8_t{30});
        }
    };
    dark(40, 30, 80, 60);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{100, 15}, std::pair{20, 75}, std::pair{105, 80}}) {
        dark(x, y, x + 2, y + 2);
    }
    return picture;
}

// How many pixels of an OutLine are black.
inline int BlackCount(const Bitmap& outLine) {
    int count = 0;
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        for (int32_t x = 0; x < outLine.Width(); ++x) {
            count += outLine.ScanLine(y)[3 * x] == 0;
        }
    }
    return count;
}

} // namespace dravolin::testing
