#pragma once

#include "io/Bitmap.h"
#include "io/ProjectFile.h"
#include "regions/RegionSimplification.h"
#include "segment/RichPixel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dravolin {

// The groups on one side of a step: a growth at a join threshold, which growing again gives back
// exactly, or, when they came from elsewhere (a project read as stored), the numbers themselves.
struct GroupState {
    int32_t grownAtThreshold = -1; // -1: `stored` holds them
    SimplifyOptions simplified;    // and then simplified so (none: as grown)
    std::vector<int32_t> stored;
    int32_t count = 0;
};

// Whether two sides' groups are one growth: at the same threshold, simplified alike, which
// growing gives back exactly (previews that ended where they began, say).
bool SameGrowth(const GroupState& a, const GroupState& b);

// One undoable change of the document, as the pixels it changed: their edit state and OutLine
// colour before and after, the groups on both sides when they changed, and the sensitivity.
// It holds changes, not copies: its size follows what the change touched.
struct DocumentStep {
    struct Pixel {
        uint32_t index; // y × width + x
        uint8_t stateBefore, stateAfter;
        bool blackBefore, blackAfter;
    };
    std::vector<Pixel> pixels;
    // OutLine pixels whose colour alone changed, one bit each (pixel i is bit i % 64 of word
    // i / 64), kept instead of listing them when that is smaller: a regrowth changes millions.
    // Undo and redo both turn their colour over.
    std::vector<uint64_t> recoloured;
    std::optional<GroupState> groupsBefore, groupsAfter; // none: the groups did not change
    int32_t sensitivityBefore = 0, sensitivityAfter = 0;
    int32_t thresholdBefore = 0, thresholdAfter = 0;
    ProjectSettings settingsBefore, settingsAfter; // Remove Specks' and the simplification's

    bool IsEmpty() const;
    std::size_t Bytes() const;
};

// The edit states and OutLine colours of a whole document, taken before a change that may touch
// any pixel (AutoCleanUp, a regrowth), to find afterwards what it changed.
struct PixelSnapshot {
    std::vector<uint8_t> states;
    std::vector<uint8_t> black;
    std::vector<DocumentStep::Pixel> changes; // RecordChangedPixels' working lists, reused
    std::vector<uint64_t> recoloured;
};
// Taken into a snapshot kept from before: a buffer of the same size is reused as it is, with no
// new pages to fault in.
void TakePixelSnapshot(std::span<const RichPixel> pixels, const Bitmap& outLine, PixelSnapshot& into);

// Puts back every edit state and OutLine colour the snapshot holds: what a change that failed
// halfway had already altered. Allocates nothing, so it works when memory has run out.
void RestorePixelSnapshot(const PixelSnapshot& snapshot, std::span<RichPixel> pixels, Bitmap& outLine);

// The pixels whose state or colour differs from the snapshot, into the step: as a list, which
// gets exactly their number, or, when many changed only their colour, as the step's bit per
// pixel. Both are collected first in the snapshot's reused buffers.
void RecordChangedPixels(PixelSnapshot& before, std::span<const RichPixel> pixels,
                         const Bitmap& outLine, DocumentStep& step);

// Records a brush stroke as it goes: each pixel's values the first time a square touches it,
// then, at the end, the values it ended with. Costs one bit a pixel of the document while a
// stroke runs, and time in proportion to the stroke.
class StrokeRecorder {
  public:
    void Begin(int32_t width, int32_t height);
    void Touch(std::span<const RichPixel> pixels, const Bitmap& outLine, int32_t left, int32_t top,
               int32_t right, int32_t bottom);
    bool Recording() const { return recording_; }
    // Ends the stroke; the step holds the pixels that changed.
    DocumentStep Finish(std::span<const RichPixel> pixels, const Bitmap& outLine);

  private:
    std::vector<bool> touched_;
    std::vector<DocumentStep::Pixel> before_;
    int32_t width_ = 0;
    bool recording_ = false;
};

// Puts the step's pixels as they were before (undo) or after (redo). Groups and sensitivity are
// the caller's: restoring groups may need a growth.
void ApplyStepPixels(const DocumentStep& step, bool undo, std::span<RichPixel> pixels,
                     Bitmap& outLine);

} // namespace dravolin
