/*
 * Works out how far lines must grow to reach a thickness on paper, and grows them by that radius.
 * A black pixel spreads first along its row and then along its column, which together fill a
 * square. Both passes keep a running count of the black cells in a window, adding the cell that
 * enters and subtracting the one that leaves.
 */
#include "io/LineWeight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace dravolin {

int32_t ThickeningRadius(double weightMm, double pixelMm) {
    // Written as negations so that a NaN gives 0 too.
    if (!(weightMm > 0) || !(pixelMm > 0)) {
        return 0;
    }
    const double pixels = weightMm / pixelMm; // the thickness wanted, in OutLine pixels
    return std::max(static_cast<int32_t>(std::lround((pixels - 1) / 2)), 0);
}

namespace {

// black[i] becomes whether any of black[i − radius … i + radius] was: a sliding count.
void DilateLine(std::vector<uint8_t>& black, std::vector<uint8_t>& scratch, int32_t radius) {
    const auto length = static_cast<int32_t>(black.size());
    // The window still needs old values up to radius + 1 cells back, which the loop below has
    // already overwritten in black.
    scratch.assign(black.begin(), black.end());
    int32_t count = 0;
    // Counts the cells before index radius; the first turn below then adds cell radius itself,
    // which completes the window of cell 0.
    for (int32_t i = 0; i < std::min(radius, length); ++i) {
        count += scratch[static_cast<std::size_t>(i)];
    }
    for (int32_t i = 0; i < length; ++i) {
        if (i + radius < length) {
            count += scratch[static_cast<std::size_t>(i + radius)];
        }
        if (i - radius - 1 >= 0) {
            count -= scratch[static_cast<std::size_t>(i - radius - 1)];
        }
        black[static_cast<std::size_t>(i)] = count > 0;
    }
}

} // namespace

Bitmap ThickenLines(const Bitmap& outLine, int32_t radius) {
    const int32_t width = outLine.Width();
    const int32_t height = outLine.Height();
    std::vector<uint8_t> black(static_cast<std::size_t>(width) * height);
    std::vector<uint8_t> line, scratch;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = outLine.ScanLine(y);
        line.resize(static_cast<std::size_t>(width));
        for (int32_t x = 0; x < width; ++x) {
            // Only the pixel's first byte is tested; the cells must be 0 or 1, as they are summed.
            line[static_cast<std::size_t>(x)] = row[3 * x] == 0;
        }
        DilateLine(line, scratch, radius);
        std::copy(line.begin(), line.end(), black.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    // The columns slide row by row: a count per column of the black rows in the window.
    Bitmap thick = Bitmap::ToBeFilled(width, height);
    // This pass needs no scratch copy: it reads black and writes to thick.
    std::vector<int32_t> counts(static_cast<std::size_t>(width), 0);
    const auto add = [&](int32_t y, int32_t sign) {
        const uint8_t* row = black.data() + static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            counts[static_cast<std::size_t>(x)] += sign * row[x];
        }
    };
    for (int32_t y = 0; y < std::min(radius, height); ++y) {
        add(y, 1);
    }
    for (int32_t y = 0; y < height; ++y) {
        if (y + radius < height) {
            add(y + radius, 1);
        }
        if (y - radius - 1 >= 0) {
            add(y - radius - 1, -1);
        }
        uint8_t* out = thick.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            std::memset(out + 3 * x, counts[static_cast<std::size_t>(x)] > 0 ? 0 : 255, 3);
        }
    }
    return thick;
}

} // namespace dravolin
