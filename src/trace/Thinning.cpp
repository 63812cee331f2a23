/*
 * Builds a byte mask from a bitmap and changes such masks in place. Thinning borrows the two bits
 * above the black bit as a countdown of passes, so a mask holds values other than 0 and 1 until
 * ThinToMiddleLines returns. Grid reads the neighbours and Removable decides, pass by pass, until
 * no pixel is left to watch. FillSmallHoles floods white areas and needs no such marks.
 */
#include "trace/Thinning.h"

#include <algorithm>
#include <array>

namespace dravolin {
namespace {

constexpr uint8_t kBlack = 1;
// How many more passes look at a pixel: two after its neighbourhood changed, one for each step.
constexpr uint8_t kChecksLeft = 6;         // bits 1–2
// Taken off a byte, this lowers the countdown and leaves the black bit alone: 7 goes to 5, 3 and
// then 1.
constexpr uint8_t kOneCheck = 2;

struct Grid {
    std::vector<uint8_t>& mask;
    int32_t width, height;

    // Outside the picture counts as white, so pixels on its edge need no case of their own.
    bool Black(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               (mask[static_cast<std::size_t>(y) * width + x] & kBlack);
    }

    // The neighbours P2 … P9 of Zhang and Suen: north, then clockwise.
    std::array<bool, 8> Neighbours(int32_t x, int32_t y) const {
        return {Black(x, y - 1),     Black(x + 1, y - 1), Black(x + 1, y), Black(x + 1, y + 1),
                Black(x, y + 1),     Black(x - 1, y + 1), Black(x - 1, y), Black(x - 1, y - 1)};
    }
};

// A pixel on the flat top of a thick shape has 5 black neighbours in one run: step 0 keeps it, as
// east, south and west are black, and step 1 removes it.
bool Removable(const std::array<bool, 8>& p, int step) {
    int black = 0;
    int rises = 0;
    for (int i = 0; i < 8; ++i) {
        black += p[i];
        // The modulo closes the ring from north-west to north. The middle of a one-pixel line has
        // 2 rises and stays, as removing it would cut the line.
        rises += !p[i] && p[(i + 1) % 8];
    }
    if (black < 2 || black > 6 || rises != 1) {
        return false;
    }
    // Step 0 takes pixels with white to the east or south, or to both north and west; step 1 is
    // the mirror image. Peeling both sides in one pass could wipe out a line two pixels thick.
    const bool north = p[0], east = p[2], south = p[4], west = p[6];
    return step == 0 ? !(north && east && south) && !(east && south && west)
                     : !(north && east && west) && !(north && south && west);
}

} // namespace

std::vector<uint8_t> BlackMask(const Bitmap& outLine) {
    std::vector<uint8_t> mask(static_cast<std::size_t>(outLine.Width()) * outLine.Height());
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        const uint8_t* row = outLine.ScanLine(y);
        uint8_t* to = mask.data() + static_cast<std::size_t>(y) * outLine.Width();
        for (int32_t x = 0; x < outLine.Width(); ++x) {
            // Only the first of the three bytes is tested, so the bitmap must be pure black and
            // white.
            to[x] = row[3 * x] == 0;
        }
    }
    return mask;
}

void ThinToMiddleLines(std::vector<uint8_t>& mask, int32_t width, int32_t height) {
    const Grid grid{mask, width, height};
    // Every black pixel is looked at in the first two passes; afterwards only those next to a
    // removed pixel, until they have been looked at by both steps without change.
    std::vector<int32_t> watched;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t& pixel = mask[static_cast<std::size_t>(y) * width + x];
            if (pixel & kBlack) {
                pixel |= kChecksLeft;
                watched.push_back(y * width + x);
            }
        }
    }
    std::vector<int32_t> removed;
    std::vector<int32_t> next;
    for (int step = 0; !watched.empty(); step ^= 1) {
        removed.clear();
        next.clear();
        for (int32_t index : watched) {
            if (Removable(grid.Neighbours(index % width, index / width), step)) {
                removed.push_back(index);
            }
        }
        for (int32_t index : removed) {
            mask[index] = 0; // the step decides on the picture before it, then removes all at once
        }
        for (int32_t index : watched) {
            uint8_t& pixel = mask[index];
            // A surviving pixel whose countdown ends leaves the list with the plain value 1.
            if ((pixel & kBlack) && (pixel -= kOneCheck) & kChecksLeft) {
                next.push_back(index);
            }
        }
        // Runs after the countdown, so that a pixel beside a removed one gets its full count back
        // even if it had just run out.
        for (int32_t index : removed) {
            const int32_t x = index % width, y = index / width;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (!grid.Black(nx, ny)) {
                        continue;
                    }
                    uint8_t& pixel = mask[static_cast<std::size_t>(ny) * width + nx];
                    // Check bits are set exactly while a pixel is listed, so one beside two
                    // removed pixels is not added twice.
                    if (!(pixel & kChecksLeft)) {
                        next.push_back(ny * width + nx);
                    }
                    pixel = kBlack | kChecksLeft;
                }
            }
        }
        watched.swap(next);
    }
}

namespace {
// Read with kSideDy by the same index. Without diagonals, white areas that touch only at a corner
// stay separate.
constexpr int kSideDx[4] = {0, 1, 0, -1};
constexpr int kSideDy[4] = {-1, 0, 1, 0};
} // namespace

void FillSmallHoles(std::vector<uint8_t>& mask, int32_t width, int32_t height, int smallest) {
    std::vector<bool> seen(mask.size(), false);
    std::vector<std::size_t> area;
    for (std::size_t start = 0; start < mask.size(); ++start) {
        if (mask[start] || seen[start]) {
            continue;
        }
        area.assign(1, start);
        seen[start] = true;
        bool open = false; // reaches the edge, a white area seen before, or too many pixels
        for (std::size_t next = 0; next < area.size() && !open; ++next) {
            const auto x = static_cast<int32_t>(area[next] % width), y = static_cast<int32_t>(area[next] / width);
            for (int d = 0; d < 4 && !open; ++d) {
                const int32_t nx = x + kSideDx[d], ny = y + kSideDy[d];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                    open = true;
                    break;
                }
                const std::size_t q = static_cast<std::size_t>(ny) * width + nx;
                if (mask[q]) {
                    continue;
                }
                // A flood given up early leaves seen pixels behind. Meeting one from outside this
                // area means that this is the rest of an open area, not a small hole.
                if (seen[q] && std::find(area.begin(), area.end(), q) == area.end()) {
                    open = true;
                } else if (!seen[q]) {
                    seen[q] = true;
                    area.push_back(q);
                    // With `smallest` 4, a closed hole of 3 pixels is filled, while a larger one
                    // is given up when its fourth pixel is added.
                    open = area.size() >= static_cast<std::size_t>(smallest);
                }
            }
        }
        if (!open) {
            for (const std::size_t p : area) {
                mask[p] = 1;
            }
        }
    }
}

} // namespace dravolin
