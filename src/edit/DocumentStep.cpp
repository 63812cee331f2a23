/*
 * Turns the difference between two states of the OutLine and its edit states into a DocumentStep,
 * and applies such a step in either direction. A change that may touch any pixel is bracketed by
 * TakePixelSnapshot and RecordChangedPixels; a brush stroke runs through StrokeRecorder, where
 * Touch has to come before the painting. Both routes fill a list of changed pixels, and the
 * snapshot route can instead mark pure colour flips in a bit mask. ApplyStepPixels replays mask
 * and list for undo and redo.
 */
#include "edit/DocumentStep.h"

#include "segment/VectorClones.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dravolin {

namespace {

bool IsBlack(const Bitmap& outLine, int32_t x, int32_t y) { return outLine.ScanLine(y)[3 * x] == 0; }

} // namespace

// A negative grownAtThreshold matches nothing, not even another negative one, so Record then keeps
// both group states. The stored groups themselves are not compared.
bool SameGrowth(const GroupState& a, const GroupState& b) {
    return a.grownAtThreshold >= 0 && a.grownAtThreshold == b.grownAtThreshold && a.simplified == b.simplified &&
           a.count == b.count;
}

bool DocumentStep::IsEmpty() const {
    return pixels.empty() && recoloured.empty() && !groupsBefore && !groupsAfter && sensitivityBefore == sensitivityAfter &&
           thresholdBefore == thresholdAfter && settingsBefore == settingsAfter;
}

std::size_t DocumentStep::Bytes() const {
    // Capacity rather than size, because that is the memory the vectors hold; History sums these
    // figures against its bound.
    std::size_t bytes = sizeof *this + pixels.capacity() * sizeof(Pixel) +
                        recoloured.capacity() * sizeof(uint64_t);
    for (const auto& groups : {groupsBefore, groupsAfter}) {
        bytes += groups ? groups->stored.capacity() * sizeof(int32_t) : 0;
    }
    return bytes;
}

namespace {

DRAVOLIN_VECTOR_CLONES
void SnapshotRow(const uint8_t* row, const RichPixel* records, int32_t width, uint8_t* states,
                 uint8_t* black) {
    for (int32_t x = 0; x < width; ++x) {
        states[x] = records[x].editState;
        black[x] = row[3 * x] == 0;
    }
}

// A snapshot keeps only black or not black, so any other colour comes back as white.
DRAVOLIN_VECTOR_CLONES
void RestoreRow(const uint8_t* states, const uint8_t* black, int32_t width, RichPixel* records,
                uint8_t* row) {
    for (int32_t x = 0; x < width; ++x) {
        records[x].editState = states[x];
        const uint8_t colour = black[x] != 0 ? 0 : 255;
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = colour;
    }
}

// recoloured[x] = 1 where the row's colour differs from the snapshot's.
struct RowComparison {
    int32_t recoloured = 0;
    bool statesDiffer = false;
};

DRAVOLIN_VECTOR_CLONES
RowComparison CompareRow(const uint8_t* row, const RichPixel* records, const uint8_t* statesBefore,
                         const uint8_t* blackBefore, int32_t width, uint8_t* recoloured) {
    int32_t count = 0;
    uint8_t statesDiffer = 0;
    for (int32_t x = 0; x < width; ++x) {
        // Both operands are 0 or 1, so the result is too; the count below and PackEight rely on
        // that.
        recoloured[x] = static_cast<uint8_t>((row[3 * x] == 0) ^ blackBefore[x]);
        count += recoloured[x];
        // Gathers differences with OR instead of leaving the loop early, which keeps the loop free
        // of branches.
        statesDiffer |= static_cast<uint8_t>(statesBefore[x] ^ records[x].editState);
    }
    return {count, statesDiffer != 0};
}

// Writes bits one after the other into 64-bit words, the first bit lowest.
class BitWriter {
  public:
    explicit BitWriter(uint64_t* words) : words_(words) {}

    void Append(uint64_t bits, int count) { // count ≤ 8; bits above count are 0
        word_ |= bits << filled_;
        filled_ += count;
        if (filled_ >= 64) {
            *words_++ = word_;
            filled_ -= 64;
            // The bits that did not fit open the next word. With 60 bits filled and 8 appended,
            // the low 4 complete the old word, filled_ becomes 4 and bits >> 4 starts the new one.
            // filled_ is thus below 64 on each entry, which keeps the shift in Append defined.
            word_ = filled_ > 0 ? bits >> (count - filled_) : 0;
        }
    }
    void Finish() {
        // When the bit count is a multiple of 64 the last word is already stored, and another
        // write would land past the end of the buffer.
        if (filled_ > 0) {
            *words_ = word_;
        }
    }

  private:
    uint64_t* words_;
    uint64_t word_ = 0;
    int filled_ = 0;
};

// Eight bytes of 0 or 1 as eight bits, the first byte lowest.
uint64_t PackEight(const uint8_t* bytes) {
    uint64_t eight;
    std::memcpy(&eight, bytes, sizeof eight);
    // With the first byte lowest in memory order, byte k sits at bit 8k, and the factor's bit 56 -
    // 7k carries it to bit 56 + k. No two partial products share a bit, so nothing carries into
    // the top byte. Bytes 1, 0, 1, 0, 0, 0, 0, 0 give 5.
    return (eight * 0x0102040810204080ULL) >> 56;
}

} // namespace

void TakePixelSnapshot(std::span<const RichPixel> pixels, const Bitmap& outLine, PixelSnapshot& snapshot) {
    // A snapshot reused for an image of the same size keeps its buffers, so no new allocation is
    // needed here.
    snapshot.states.resize(pixels.size());
    snapshot.black.resize(pixels.size());
    const int32_t width = outLine.Width();
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        const std::size_t i = static_cast<std::size_t>(y) * width;
        SnapshotRow(outLine.ScanLine(y), pixels.data() + i, width, snapshot.states.data() + i,
                    snapshot.black.data() + i);
    }
}

void RestorePixelSnapshot(const PixelSnapshot& snapshot, std::span<RichPixel> pixels, Bitmap& outLine) {
    const int32_t width = outLine.Width();
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        const std::size_t i = static_cast<std::size_t>(y) * width;
        RestoreRow(snapshot.states.data() + i, snapshot.black.data() + i, width, pixels.data() + i,
                   outLine.ScanLine(y));
    }
}

void RecordChangedPixels(PixelSnapshot& before, std::span<const RichPixel> pixels,
                         const Bitmap& outLine, DocumentStep& step) {
    std::vector<DocumentStep::Pixel>& changes = before.changes;
    std::vector<uint64_t>& recoloured = before.recoloured;
    changes.clear();
    recoloured.resize((pixels.size() + 63) / 64); // every word is written below
    const int32_t width = outLine.Width();
    // PackEight reads eight bytes at a time: at width 10 the second read covers bytes 8 to 15, of
    // which 10 to 15 are this padding. CompareRow writes only the first width bytes.
    std::vector<uint8_t> rowRecoloured(static_cast<std::size_t>(width) + 8, 0);
    BitWriter bits(recoloured.data());
    std::size_t recolouredCount = 0;
    for (int32_t y = 0; y < outLine.Height(); ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * width;
        const uint8_t* row = outLine.ScanLine(y);
        const RowComparison comparison = CompareRow(row, pixels.data() + first, before.states.data() + first,
                                                    before.black.data() + first, width, rowRecoloured.data());
        recolouredCount += static_cast<std::size_t>(comparison.recoloured);
        if (comparison.statesDiffer) [[unlikely]] {
            // Pixels whose state changed are listed whole, not counted as recoloured.
            for (int32_t x = 0; x < width; ++x) {
                const std::size_t i = first + x;
                if (before.states[i] != pixels[i].editState) {
                    changes.push_back({static_cast<uint32_t>(i), before.states[i], pixels[i].editState,
                                       before.black[i] != 0, row[3 * x] == 0});
                    // Were the pixel left marked, the list form below would add a second entry for
                    // it with the old state on both sides, and a redo would put that old state
                    // back.
                    recolouredCount -= rowRecoloured[x];
                    rowRecoloured[x] = 0;
                }
            }
        }
        for (int32_t x = 0; x < width; x += 8) {
            const int count = std::min(8, width - x);
            bits.Append(PackEight(rowRecoloured.data() + x) & ((1U << count) - 1), count);
        }
    }
    bits.Finish();
    step.pixels.insert(step.pixels.end(), changes.begin(), changes.end());
    // Takes the smaller form. The mask costs one bit per image pixel however few are set, the list
    // one Pixel per recoloured pixel. For 6400 image pixels the mask is 100 words, 800 bytes; if a
    // Pixel took 8 bytes, it would win from 100 recoloured pixels on. With none recoloured the
    // list is chosen and gains nothing, so an unchanged image can still give an empty step.
    if (recolouredCount * sizeof(DocumentStep::Pixel) >= recoloured.size() * sizeof(uint64_t)) {
        step.recoloured = recoloured;
        return;
    }
    step.pixels.reserve(step.pixels.size() + recolouredCount);
    for (std::size_t w = 0; w < recoloured.size(); ++w) {
        // word & (word - 1) clears the lowest set bit, so the loop runs once per marked pixel. The
        // state is the same on both sides, as pixels with a changed state were unmarked above.
        for (uint64_t word = recoloured[w]; word != 0; word &= word - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(word));
            const bool blackBefore = before.black[i] != 0;
            step.pixels.push_back({static_cast<uint32_t>(i), before.states[i], before.states[i],
                                   blackBefore, !blackBefore});
        }
    }
}

void StrokeRecorder::Begin(int32_t width, int32_t height) {
    touched_.assign(static_cast<std::size_t>(width) * height, false);
    before_.clear();
    width_ = width;
    recording_ = true;
}

void StrokeRecorder::Touch(std::span<const RichPixel> pixels, const Bitmap& outLine, int32_t left,
                           int32_t top, int32_t right, int32_t bottom) {
    if (!recording_) {
        return;
    }
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
            // Only the first touch in a stroke records the pixel. The squares of a drag overlap,
            // and a later touch would take the stroke's own paint for the original. The after
            // values are filled in by Finish.
            if (!touched_[i]) {
                touched_[i] = true;
                before_.push_back({static_cast<uint32_t>(i), pixels[i].editState, 0,
                                   IsBlack(outLine, x, y), false});
            }
        }
    }
}

DocumentStep StrokeRecorder::Finish(std::span<const RichPixel> pixels, const Bitmap& outLine) {
    DocumentStep step;
    for (DocumentStep::Pixel pixel : before_) {
        const int32_t x = static_cast<int32_t>(pixel.index % width_);
        const int32_t y = static_cast<int32_t>(pixel.index / width_);
        pixel.stateAfter = pixels[pixel.index].editState;
        pixel.blackAfter = IsBlack(outLine, x, y);
        // A pixel that ended as it began is dropped, so a stroke that changed nothing gives a step
        // without pixels.
        if (pixel.stateAfter != pixel.stateBefore || pixel.blackAfter != pixel.blackBefore) {
            step.pixels.push_back(pixel);
        }
    }
    touched_ = {};
    before_ = {};
    recording_ = false;
    return step;
}

// Flipping a marked pixel is its own inverse, so the mask needs no direction. This holds only if
// the OutLine is exactly as the step left it, or as it was before the step for a redo.
void ApplyStepPixels(const DocumentStep& step, bool undo, std::span<RichPixel> pixels,
                     Bitmap& outLine) {
    const auto width = static_cast<uint32_t>(outLine.Width());
    std::size_t rowStart = 0;
    uint8_t* row = outLine.ScanLine(0);
    for (std::size_t w = 0; w < step.recoloured.size(); ++w) {
        for (uint64_t bits = step.recoloured[w]; bits != 0; bits &= bits - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            // A loop, since whole rows may have no bit set: at width 100, bit 250 moves rowStart
            // from 0 to 200, and the pixel is column 50 of row 2.
            while (i >= rowStart + width) { // bits come in pixel order: no division a pixel
                rowStart += width;
                row = outLine.ScanLine(static_cast<int32_t>(rowStart / width));
            }
            uint8_t* pixel = row + 3 * (i - rowStart);
            std::memset(pixel, pixel[0] == 0 ? 255 : 0, 3);
        }
    }
    // Listed pixels may come in any order, a stroke's in the order they were touched, so each
    // finds its row by division.
    for (const DocumentStep::Pixel& pixel : step.pixels) {
        pixels[pixel.index].editState = undo ? pixel.stateBefore : pixel.stateAfter;
        const bool black = undo ? pixel.blackBefore : pixel.blackAfter;
        std::memset(outLine.ScanLine(static_cast<int32_t>(pixel.index / width)) +
                        3 * (pixel.index % width),
                    black ? 0 : 255, 3);
    }
}

} // namespace dravolin
