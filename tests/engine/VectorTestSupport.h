#pragma once

// OutLines like those of real photographs, and the measures that compare a vector export,
// rendered back at the OutLine's size, with the OutLine it came from.

#include "io/Bitmap.h"
#include "segment/AutoOutLine.h"
#include "segment/JoinThreshold.h"
#include "segment/PixelRecords.h"
#include "trace/VectorDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace dravolin::testing {

// A cup with a handle on a saucer, on a wooden table whose grain and noise leave patches and
// specks in the OutLine; a thick hand-drawn stroke crosses the table.
inline Bitmap CoffeeTableOutLine(int32_t width, int32_t height, uint32_t seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 9);
    std::vector<RichPixel> pixels(static_cast<std::size_t>(width) * height);
    const double cx = width * 0.5, cy = height * 0.42;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            double r, g, b;
            if (y < height * 0.35) { // a pale wall
                r = 225 - y * 0.2, g = 220 - y * 0.2, b = 205;
            } else { // wood: wavy grain
                const double grain = std::sin(y * 0.45 + 3 * std::sin(x * 0.03)) * 22;
                r = 150 + grain, g = 95 + grain * 0.7, b = 55 + grain * 0.4;
            }
            const double dx = (x - cx) / (width * 0.3), dy = (y - height * 0.7) / (height * 0.12);
            if (dx * dx + dy * dy < 1) { // the saucer
                r = g = b = 240 - 30 * (dx * dx + dy * dy);
            }
            const double ex = (x - cx) / (width * 0.16), ey = (y - cy) / (height * 0.25);
            if (ex * ex + ey * ey < 1 || (std::abs(ex) < 1 && y > cy && y < height * 0.68)) {
                r = 245 - 40 * ex * ex, g = 240 - 40 * ex * ex, b = 230; // the cup
            }
            const double hx = (x - cx - width * 0.19) / (width * 0.06), hy = (y - cy - height * 0.08) / (height * 0.1);
            const double ring = hx * hx + hy * hy;
            if (ring > 0.45 && ring < 1 && x > cx + width * 0.15) { // the handle
                r = g = 235, b = 225;
            }
            RichPixel& pixel = pixels[static_cast<std::size_t>(y) * width + x];
            pixel.red = static_cast<uint8_t>(std::clamp(r + noise(random), 0.0, 255.0));
            pixel.green = static_cast<uint8_t>(std::clamp(g + noise(random), 0.0, 255.0));
            pixel.blue = static_cast<uint8_t>(std::clamp(b + noise(random), 0.0, 255.0));
        }
    }
    const int32_t threshold =
        ComputeJoinThreshold(50, std::max(1, MeasureMaxColorDistance(pixels, width, height)));
    BitmapSlot outLine;
    ComputeAutoOutLine(pixels, width, height, threshold, outLine);
    for (int32_t step = 0; step < width / 3; ++step) { // a thick stroke drawn by hand
        for (int32_t t = 0; t < 5; ++t) {
            const int32_t x = width / 10 + step, y = height * 9 / 10 - step / 3 + t;
            if (x < width && y >= 0 && y < height) {
                std::fill_n(outLine->ScanLine(y) + 3 * x, 3, 0);
            }
        }
    }
    return std::move(*outLine);
}

// One byte a pixel: 1 where black.
using Mask = std::vector<uint8_t>;

// How many of the pixels set in `from` have a pixel set in `to` within one pixel (the 3 × 3
// square around them), as a share of those in `from`; 1 when `from` is empty.
inline double ShareWithinOnePixel(const Mask& from, const Mask& to, int32_t width, int32_t height) {
    long long set = 0, near = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (!from[static_cast<std::size_t>(y) * width + x]) {
                continue;
            }
            ++set;
            bool found = false;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1) && !found; ++ny) {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    found = found || to[static_cast<std::size_t>(ny) * width + nx];
                }
            }
            near += found;
        }
    }
    return set == 0 ? 1.0 : static_cast<double>(near) / set;
}

inline double Distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The length of every path of the drawing, curves measured along 16 chords each.
inline double TotalPathLength(const VectorDrawing& drawing) {
    double length = 0;
    for (const PathGroup& group : drawing.groups) {
        for (const VectorPath& path : group) {
            Point from = path.start;
            for (const PathSegment& s : path.segments) {
                if (!s.curved) {
                    length += Distance(from, s.end);
                } else {
                    Point previous = from;
                    for (int i = 1; i <= 16; ++i) {
                        const double t = i / 16.0, u = 1 - t;
                        const Point p{u * u * u * from.x + 3 * u * u * t * s.control1.x +
                                          3 * u * t * t * s.control2.x + t * t * t * s.end.x,
                                      u * u * u * from.y + 3 * u * u * t * s.control1.y +
                                          3 * u * t * t * s.control2.y + t * t * t * s.end.y};
                        length += Distance(previous, p);
                        previous = p;
                    }
                }
                from = s.end;
            }
            if (path.closed) {
                length += Distance(from, path.start);
            }
        }
    }
    return length;
}

} // namespace dravolin::testing
