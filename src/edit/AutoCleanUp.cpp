#include "edit/AutoCleanUp.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dravolin {

namespace {

struct Step {
    int32_t dx, dy;
};

// The OutLine around one pixel.
class Neighbourhood {
  public:
    Neighbourhood(const Bitmap& outLine, int32_t x, int32_t y) : outLine_(outLine), x_(x), y_(y) {}

    bool Black(Step at) const { return outLine_.ScanLine(y_ + at.dy)[3 * (x_ + at.dx)] == 0; }
    bool Black(Step a, Step b) const { return Black({a.dx + b.dx, a.dy + b.dy}); }

    bool Lone() const {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if ((dx != 0 || dy != 0) && Black({dx, dy})) {
                    return false;
                }
            }
        }
        return true;
    }

  private:
    const Bitmap& outLine_;
    int32_t x_, y_;
};

// The white side of each pass in the cycle: top, right, bottom, left.
constexpr Step kWhiteSides[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// For the top edge: N white, S black; a black W needs a black SW and a black E a black SE, so
// the stroke stays connected; SW or SE black, so a line's end stays. The other passes turn it.
bool Removable(const Neighbourhood& around, Step white) {
    const Step inward{-white.dx, -white.dy};
    const Step side1{white.dy, white.dx};
    const Step side2{-white.dy, -white.dx};
    const bool behind1 = around.Black(side1, inward);
    const bool behind2 = around.Black(side2, inward);
    return !around.Black(white) && around.Black(inward) && (!around.Black(side1) || behind1) &&
           (!around.Black(side2) || behind2) && (behind1 || behind2);
}

struct Position {
    int32_t x, y;
};

class CleanUpRun {
  public:
    CleanUpRun(Bitmap& outLine, std::span<RichPixel> pixels) : outLine_(outLine), pixels_(pixels) {
        ForEachBlackInterior([this](Position at) {
            ++blackCount_;
            if (Record(at).editState != esAuto) {
                strokes_.push_back(at);
            }
        });
    }

    // One thinning pass over the hand-drawn black pixels; gives the black interior count after.
    int32_t Thin(Step white) {
        // Decisions first, changes after: every decision sees the OutLine as the pass found it.
        removed_.clear();
        std::erase_if(strokes_, [&](Position at) {
            const bool remove = Removable(Neighbourhood(outLine_, at.x, at.y), white);
            if (remove) {
                removed_.push_back(at);
            }
            return remove;
        });
        for (Position at : removed_) {
            Whiten(at);
            Record(at).editState = esErased;
        }
        blackCount_ -= static_cast<int32_t>(removed_.size());
        return blackCount_;
    }

    void RemoveLonePixels() {
        removed_.clear();
        ForEachBlackInterior([this](Position at) {
            if (Neighbourhood(outLine_, at.x, at.y).Lone()) {
                removed_.push_back(at);
            }
        });
        for (Position at : removed_) {
            Whiten(at);
            RichPixel& record = Record(at);
            record.editState = record.editState == esAuto ? esErased : esAuto;
        }
    }

  private:
    template <class Visit>
    void ForEachBlackInterior(Visit visit) {
        for (int32_t y = 1; y + 1 < outLine_.Height(); ++y) {
            const uint8_t* line = outLine_.ScanLine(y);
            for (int32_t x = 1; x + 1 < outLine_.Width(); ++x) {
                if (line[3 * x] == 0) {
                    visit(Position{x, y});
                }
            }
        }
    }

    RichPixel& Record(Position at) {
        return pixels_[static_cast<std::size_t>(at.y) * outLine_.Width() + at.x];
    }
    void Whiten(Position at) { std::memset(outLine_.ScanLine(at.y) + 3 * at.x, 255, 3); }

    Bitmap& outLine_;
    std::span<RichPixel> pixels_;
    int32_t blackCount_ = 0;
    std::vector<Position> strokes_; // the black pixels a thinning pass may remove
    std::vector<Position> removed_; // this pass's removals, applied when it ends
};

} // namespace

int32_t AutoCleanUp(Bitmap& outLine, std::span<RichPixel> pixels) {
    CleanUpRun run(outLine, pixels);
    int32_t previous = 1;
    int32_t passes = 0;
    for (;;) {
        const int32_t count = run.Thin(kWhiteSides[passes % 4]);
        ++passes;
        if (count == previous) {
            break;
        }
        previous = count;
    }
    run.RemoveLonePixels();
    return passes;
}

} // namespace dravolin
