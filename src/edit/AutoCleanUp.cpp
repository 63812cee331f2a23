#include "edit/AutoCleanUp.h"

#include <cstring>

namespace dravolin {

namespace {

struct Step {
    int32_t dx, dy;
};

// Reads the OutLine around an interior pixel as it stood when the pass began.
class Neighbourhood {
  public:
    Neighbourhood(const Bitmap& outLine, int32_t x, int32_t y) : outLine_(outLine), x_(x), y_(y) {}

    bool Black(Step at) const { return outLine_.ScanLine(y_ + at.dy)[3 * (x_ + at.dx)] == 0; }
    bool Black(Step a, Step b) const { return Black({a.dx + b.dx, a.dy + b.dy}); }

  private:
    const Bitmap& outLine_;
    int32_t x_, y_;
};

// The white side of each pass: peeling the top edge needs white above, and so on.
Step WhiteSide(StrokeSide side) {
    switch (side) {
    case StrokeSide::Top:
        return {0, -1};
    case StrokeSide::Right:
        return {1, 0};
    case StrokeSide::Bottom:
        return {0, 1};
    case StrokeSide::Left:
        break;
    }
    return {-1, 0};
}

// For the top edge: N white, S black; a black W needs a black SW and a black E a black SE, so the
// stroke stays connected; SW or SE black, so a line's end stays. The other passes turn it.
bool Removable(const Neighbourhood& around, Step white) {
    const Step inward{-white.dx, -white.dy};
    const Step side1{white.dy, white.dx};
    const Step side2{-white.dy, -white.dx};
    const bool behind1 = around.Black(side1, inward);
    const bool behind2 = around.Black(side2, inward);
    return !around.Black(white) && around.Black(inward) && (!around.Black(side1) || behind1) &&
           (!around.Black(side2) || behind2) && (behind1 || behind2);
}

bool Lone(const Neighbourhood& around) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx != 0 || dy != 0) && around.Black({dx, dy})) {
                return false;
            }
        }
    }
    return true;
}

// Runs one pass: `decide` says for each black interior pixel whether it turns white (and may
// change its record). Gives the number of black interior pixels afterwards.
template <class Decide>
int32_t RunPass(Bitmap& outLine, std::span<RichPixel> pixels, BitmapSlot& scratch, Decide decide) {
    const int32_t width = outLine.Width();
    const int32_t height = outLine.Height();
    if (width < 3 || height < 3) {
        return 0;
    }
    if (!scratch) {
        scratch.emplace(width, height);
    }
    const std::size_t innerBytes = static_cast<std::size_t>(width - 2) * 3;
    int32_t blackCount = 0;
    for (int32_t y = 1; y + 1 < height; ++y) {
        const uint8_t* line = outLine.ScanLine(y);
        uint8_t* result = scratch->ScanLine(y);
        std::memcpy(result + 3, line + 3, innerBytes);
        RichPixel* row = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int32_t x = 1; x + 1 < width; ++x) {
            if (line[3 * x] != 0) {
                continue;
            }
            if (decide(Neighbourhood(outLine, x, y), row[x])) {
                std::memset(result + 3 * x, 255, 3);
            } else {
                ++blackCount;
            }
        }
    }
    for (int32_t y = 1; y + 1 < height; ++y) {
        std::memcpy(outLine.ScanLine(y) + 3, scratch->ScanLine(y) + 3, innerBytes);
    }
    return blackCount;
}

} // namespace

int32_t ThinEdge(StrokeSide side, Bitmap& outLine, std::span<RichPixel> pixels, BitmapSlot& scratch) {
    const Step white = WhiteSide(side);
    return RunPass(outLine, pixels, scratch, [white](const Neighbourhood& around, RichPixel& pixel) {
        if (pixel.editState == esAuto || !Removable(around, white)) {
            return false;
        }
        pixel.editState = esErased;
        return true;
    });
}

void RemoveLonePixels(Bitmap& outLine, std::span<RichPixel> pixels, BitmapSlot& scratch) {
    RunPass(outLine, pixels, scratch, [](const Neighbourhood& around, RichPixel& pixel) {
        if (!Lone(around)) {
            return false;
        }
        pixel.editState = pixel.editState == esAuto ? esErased : esAuto;
        return true;
    });
}

int32_t AutoCleanUp(Bitmap& outLine, std::span<RichPixel> pixels) {
    constexpr StrokeSide kCycle[] = {StrokeSide::Top, StrokeSide::Right, StrokeSide::Bottom,
                                     StrokeSide::Left};
    BitmapSlot scratch;
    int32_t previous = 1;
    int32_t passes = 0;
    for (;;) {
        const int32_t count = ThinEdge(kCycle[passes % 4], outLine, pixels, scratch);
        ++passes;
        if (count == previous) {
            break;
        }
        previous = count;
    }
    RemoveLonePixels(outLine, pixels, scratch);
    return passes;
}

} // namespace dravolin
