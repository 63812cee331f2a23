#include "segment/SpeckRemoval.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dravolin {

namespace {

// A black pixel already visited is marked in its green byte, so no second array is needed;
// every visited pixel ends black or white again.
constexpr uint8_t kVisited = 1;

class Pieces {
  public:
    Pieces(std::span<const RichPixel> pixels, Bitmap& outLine)
        : pixels_(pixels), outLine_(outLine), width_(outLine.Width()), height_(outLine.Height()) {}

    uint8_t* At(int32_t x, int32_t y) { return outLine_.ScanLine(y) + 3 * x; }
    bool Unvisited(int32_t x, int32_t y) {
        const uint8_t* at = At(x, y);
        return at[0] == 0 && at[1] == 0;
    }

    // Collects the piece of black pixels around (x, y); tells whether a hand drew one of them.
    bool Collect(int32_t x, int32_t y) {
        piece_.clear();
        Visit(x, y);
        bool drawn = false;
        for (std::size_t next = 0; next < piece_.size(); ++next) {
            const int32_t px = piece_[next] % width_;
            const int32_t py = piece_[next] / width_;
            drawn = drawn || pixels_[piece_[next]].editState == esDrawn;
            for (int32_t ny = std::max(py - 1, 0); ny <= std::min(py + 1, height_ - 1); ++ny) {
                for (int32_t nx = std::max(px - 1, 0); nx <= std::min(px + 1, width_ - 1); ++nx) {
                    if (Unvisited(nx, ny)) {
                        Visit(nx, ny);
                    }
                }
            }
        }
        return drawn;
    }

    // Paints the piece just collected white, or leaves it marked as seen until the scan ends.
    void Finish(bool keep) {
        if (keep) {
            return;
        }
        for (const int32_t i : piece_) {
            std::memset(At(i % width_, i / width_), 255, 3);
        }
    }

    // The pieces kept are black again.
    void Unmark() {
        for (int32_t y = 0; y < height_; ++y) {
            uint8_t* row = outLine_.ScanLine(y);
            for (int32_t x = 0; x < width_; ++x) {
                row[3 * x + 1] = row[3 * x + 1] == kVisited ? 0 : row[3 * x + 1];
            }
        }
    }

    std::size_t Size() const { return piece_.size(); }

  private:
    void Visit(int32_t x, int32_t y) {
        At(x, y)[1] = kVisited;
        piece_.push_back(y * width_ + x);
    }

    std::span<const RichPixel> pixels_;
    Bitmap& outLine_;
    int32_t width_, height_;
    std::vector<int32_t> piece_;
};

} // namespace

void RemoveSpecks(std::span<const RichPixel> pixels, Bitmap& outLine, int32_t smallestPiece) {
    if (smallestPiece <= 0) {
        return;
    }
    Pieces pieces(pixels, outLine);
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        for (int32_t x = 0; x < outLine.Width(); ++x) {
            if (pieces.Unvisited(x, y)) {
                const bool drawn = pieces.Collect(x, y);
                pieces.Finish(drawn || pieces.Size() >= static_cast<std::size_t>(smallestPiece));
            }
        }
    }
    pieces.Unmark();
}

} // namespace dravolin
