#include "edit/DocumentStep.h"

#include <cstring>

namespace dravolin {

namespace {

bool IsBlack(const Bitmap& outLine, int32_t x, int32_t y) { return outLine.ScanLine(y)[3 * x] == 0; }

} // namespace

bool DocumentStep::IsEmpty() const {
    return pixels.empty() && !groupsBefore && !groupsAfter && sensitivityBefore == sensitivityAfter &&
           thresholdBefore == thresholdAfter && smallestPieceBefore == smallestPieceAfter;
}

std::size_t DocumentStep::Bytes() const {
    std::size_t bytes = sizeof *this + pixels.capacity() * sizeof(Pixel);
    for (const auto& groups : {groupsBefore, groupsAfter}) {
        bytes += groups ? groups->stored.capacity() * sizeof(int32_t) : 0;
    }
    return bytes;
}

void TakePixelSnapshot(std::span<const RichPixel> pixels, const Bitmap& outLine, PixelSnapshot& snapshot) {
    snapshot.states.resize(pixels.size());
    snapshot.black.resize(pixels.size());
    const int32_t width = outLine.Width();
    for (int32_t y = 0, i = 0; y < outLine.Height(); ++y) {
        const uint8_t* row = outLine.ScanLine(y);
        for (int32_t x = 0; x < width; ++x, ++i) {
            snapshot.states[i] = pixels[i].editState;
            snapshot.black[i] = row[3 * x] == 0;
        }
    }
}

void RecordChangedPixels(PixelSnapshot& before, std::span<const RichPixel> pixels,
                         const Bitmap& outLine, DocumentStep& step) {
    std::vector<DocumentStep::Pixel>& changes = before.changes;
    changes.clear();
    const int32_t width = outLine.Width();
    for (int32_t y = 0, i = 0; y < outLine.Height(); ++y) {
        const uint8_t* row = outLine.ScanLine(y);
        for (int32_t x = 0; x < width; ++x, ++i) {
            const bool black = row[3 * x] == 0;
            if (before.states[i] != pixels[i].editState || (before.black[i] != 0) != black) {
                changes.push_back({static_cast<uint32_t>(i), before.states[i],
                                   pixels[i].editState, before.black[i] != 0, black});
            }
        }
    }
    step.pixels.insert(step.pixels.end(), changes.begin(), changes.end());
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
    step.byBrush = true;
    for (DocumentStep::Pixel pixel : before_) {
        const int32_t x = static_cast<int32_t>(pixel.index % width_);
        const int32_t y = static_cast<int32_t>(pixel.index / width_);
        pixel.stateAfter = pixels[pixel.index].editState;
        pixel.blackAfter = IsBlack(outLine, x, y);
        if (pixel.stateAfter != pixel.stateBefore || pixel.blackAfter != pixel.blackBefore) {
            step.pixels.push_back(pixel);
        }
    }
    touched_ = {};
    before_ = {};
    recording_ = false;
    return step;
}

void ApplyStepPixels(const DocumentStep& step, bool undo, std::span<RichPixel> pixels,
                     Bitmap& outLine) {
    const auto width = static_cast<uint32_t>(outLine.Width());
    for (const DocumentStep::Pixel& pixel : step.pixels) {
        pixels[pixel.index].editState = undo ? pixel.stateBefore : pixel.stateAfter;
        const bool black = undo ? pixel.blackBefore : pixel.blackAfter;
        std::memset(outLine.ScanLine(static_cast<int32_t>(pixel.index / width)) +
                        3 * (pixel.index % width),
                    black ? 0 : 255, 3);
    }
}

} // namespace dravolin
