/*
 * Opens pictures and projects into one in-memory document, and derives everything shown from the
 * pixel records. Each record holds a colour, a group and an edit state: growing or restoring fills
 * the groups, and the OutLine is drawn from groups and edits on a white bitmap. The largest colour
 * distance must be measured before a sensitivity is turned into a join threshold, and that
 * threshold decides whether groups are grown again. A version counter moves with each change of
 * groups on an open document, so the paint sheet and the mean-colour image are remade only when
 * next asked for. Undo steps put back pixels, then groups, then settings.
 */
#include "document/Document.h"

#include "io/PaintByNumberWriter.h"

#include "edit/AutoCleanUp.h"
#include "io/VectorPage.h"
#include "regions/RegionSimplification.h"
#include "segment/AutoOutLine.h"
#include "segment/JoinThreshold.h"
#include "segment/OutLineRendering.h"
#include "segment/PixelRecords.h"
#include "segment/RegionGrowing.h"
#include "segment/SpeckRemoval.h"
#include "segment/ThreadPool.h"
#include "trace/RegionTracing.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace dravolin {

// An empty document already has a threshold matching its default sensitivity, because FromProject
// hands the previous document's threshold to ApplySensitivity for comparison.
Document::Document() { joinThreshold_ = ComputeJoinThreshold(sensitivity_, maxColorDistance_); }

Document::Document(const ProjectSettings& settings) : Document() { settings_ = settings; }

// Derived and bookkeeping state is left out of the comparison: the cached sheet and mean colours,
// the version counters, the paper, and how the groups were grown.
bool operator==(const Document& a, const Document& b) {
    return a.imageLoaded_ == b.imageLoaded_ && a.width_ == b.width_ && a.height_ == b.height_ &&
           a.richPixels_ == b.richPixels_ && a.pixGroupCount_ == b.pixGroupCount_ &&
           a.outLineImage_ == b.outLineImage_ && a.sensitivity_ == b.sensitivity_ &&
           a.joinThreshold_ == b.joinThreshold_ && a.settings_ == b.settings_;
}

// Starts from a fresh document, so caches, counters and the edited mark begin at their defaults.
// Paper and size are set here because SmallestRegionPixels needs both as soon as the caller
// converts an area.
Document Document::Following(const Document& before, const ProjectSettings& settings,
                             int32_t width, int32_t height) {
    Document document(settings);
    document.imageFileName_ = before.imageFileName_;
    document.outLineFileName_ = before.outLineFileName_;
    document.maxColorDistance_ = before.maxColorDistance_;
    document.paper_ = before.paper_;
    document.keepsFineRegions_ = before.keepsFineRegions_;
    document.width_ = width;
    document.height_ = height;
    document.imageLoaded_ = true;
    return document;
}

Document Document::FromPicture(Bitmap picture, std::string imageFileName, const Document& before,
                               ColorImageUse use) {
    Document document = Following(before, before.settings_, picture.Width(), picture.Height());
    document.imageFileName_ = std::move(imageFileName);
    // The smallest region chosen on paper is as large on paper for this picture.
    document.settings_.smallestRegion = document.SmallestRegionPixels(before.settings_.smallestRegionHundredthsMm2);
    document.richPixels_ = PixelsFromImage(picture);
    if (use == ColorImageUse::Kept) {
        document.colorImage_ = std::move(picture);
    } else {
        // Frees the bitmap before the memory-hungry growth below; the records already hold its
        // colours.
        picture = Bitmap();
    }
    document.MeasureMaxColorDistance();
    // Must follow the measurement, since the threshold is computed from the largest distance.
    // SetSensitivity is enough here: the growth below runs whether or not the threshold changed.
    document.SetSensitivity(kOpenImageSensitivity);
    document.ComputeAutoOutLine(); // writes every pixel of the OutLine: no whitening first
    return document;
}

Document Document::FromProject(Project project, std::string outLineFileName, const Document& before,
                               bool sensitivityShown) {
    Document document = Following(before, project.settings, project.width, project.height);
    document.outLineFileName_ = std::move(outLineFileName);
    // Gives ApplySensitivity the previous picture's threshold to compare with; SetSensitivity
    // simply overwrites it.
    document.joinThreshold_ = before.joinThreshold_;
    document.colorImage_.emplace(project.width, project.height);
    document.richPixels_ = std::move(project.pixels);
    CopyPixelsToImage(document.richPixels_, *document.colorImage_);
    // DrawOutLine does nothing without a bitmap and does not whiten one, so a white one must exist
    // before the stored groups are drawn.
    MakeWhiteBitmap(document.outLineImage_, project.width, project.height);
    document.MeasureMaxColorDistance(); // the threshold below belongs to this picture
    // Showing a sensitivity that was not on show runs what typing it runs.
    const bool grown = sensitivityShown ? (document.SetSensitivity(project.sensitivity), false)
                                        : document.ApplySensitivity(project.sensitivity);
    if (!grown) {
        document.DrawOutLine(); // from the stored groups
    }
    return document;
}

// A result of 0 means no neighbouring pixels differ, so the distance carried over from the
// previous document stays in force. The free function is qualified because this method hides its
// name.
void Document::MeasureMaxColorDistance() {
    const int32_t largest = dravolin::MeasureMaxColorDistance(richPixels_, width_, height_, &ThreadPool::Shared());
    if (largest > 0) {
        maxColorDistance_ = largest;
    }
}

void Document::SetSensitivity(int64_t value) {
    sensitivity_ = ClampSensitivity(value);
    joinThreshold_ = ComputeJoinThreshold(sensitivity_, maxColorDistance_);
}

// The sensitivity is kept even when nothing grows or there is no picture. Two neighbouring
// sensitivities may give the same threshold; plain groups then stay as they are, while simplified
// ones without a set count still regrow.
bool Document::ApplySensitivity(int64_t value) {
    const int32_t previousThreshold = joinThreshold_;
    const int32_t previousSensitivity = sensitivity_;
    SetSensitivity(value);
    // Simplified regions follow the sensitivity itself (how many regions) when no count is set.
    const bool regionsChange = settings_.Simplifies() && settings_.regionCount == 0 &&
                               sensitivity_ != previousSensitivity;
    return (joinThreshold_ != previousThreshold || regionsChange) && ComputeAutoOutLine();
}

bool Document::SetPaintColours(int32_t colours) {
    // Zero or less turns the sheet off; 1 becomes 2 and 100 becomes 64, so the comparison below
    // sees the value that would really be stored.
    const int32_t next = colours <= 0 ? 0 : std::clamp(colours, 2, 64);
    if (next == settings_.paintColours) {
        return false;
    }
    settings_.paintColours = next;
    return true;
}

bool Document::SetPaintPalette(std::string paletteText) {
    if (paletteText == settings_.paintPalette) {
        return false;
    }
    settings_.paintPalette = std::move(paletteText);
    return true;
}

// The sheet is cached under four keys: groups version, number of paints, millimetres per pixel and
// palette text. A setter therefore need not discard it, and a new paper takes effect through the
// scale. The pointer stays owned by the document and should not be held across a call that may
// remake the sheet.
const PaintSheet* Document::Sheet() {
    if (!HasPicture() || settings_.paintColours == 0) {
        return nullptr;
    }
    const double mmPerPixel = FitOnPaper(paper_, width_, height_).mmPerPixel;
    if (!sheet_ || sheetVersion_ != groupsVersion_ || sheetColours_ != settings_.paintColours ||
        sheetMmPerPixel_ != mmPerPixel || sheetPalette_ != settings_.paintPalette) {
        PaintByNumberOptions options;
        options.colours = settings_.paintColours;
        options.palette = ParseGimpPalette(settings_.paintPalette).paints; // none when empty
        options.mmPerPixel = mmPerPixel;
        // Made in full before any member changes: if this throws, the old sheet still matches its
        // old keys.
        auto made = std::make_shared<PaintSheet>(MakePaintSheet(richPixels_, width_, height_, options));
        sheet_ = std::move(made);
        sheetVersion_ = groupsVersion_;
        sheetColours_ = settings_.paintColours;
        sheetPalette_ = settings_.paintPalette;
        sheetMmPerPixel_ = mmPerPixel;
    }
    return sheet_.get();
}

const Bitmap* Document::ColoursImage() {
    if (const PaintSheet* sheet = Sheet()) {
        return &SheetSolution(*sheet);
    }
    if (!HasPicture()) {
        return nullptr;
    }
    if (!meanColours_ || meanColoursVersion_ != groupsVersion_) {
        // CompactGroups renumbers the groups so that each pixel's entry can index the colour table
        // directly, whatever numbers a project stored.
        std::vector<int32_t> regions; // stored groups may be any numbers
        const int32_t count = CompactGroups(richPixels_, width_, regions, &ThreadPool::Shared());
        const std::vector<FillColour> colours = MeanColours(richPixels_, regions, count);
        auto image = std::make_shared<Bitmap>(width_, height_);
        for (int32_t y = 0; y < height_; ++y) {
            uint8_t* row = image->ScanLine(y);
            for (int32_t x = 0; x < width_; ++x) {
                const FillColour& colour =
                    colours[static_cast<std::size_t>(regions[static_cast<std::size_t>(y) * width_ + x])];
                // Rows hold three bytes a pixel in the order blue, green, red.
                row[3 * x] = colour.blue, row[3 * x + 1] = colour.green, row[3 * x + 2] = colour.red;
            }
        }
        meanColours_ = std::move(image);
        meanColoursVersion_ = groupsVersion_;
    }
    return meanColours_.get();
}

const Bitmap* Document::ColoursOutLine() {
    if (const PaintSheet* sheet = Sheet()) {
        return &SheetBorders(*sheet, richPixels_);
    }
    return outLineImage_ ? &*outLineImage_ : nullptr;
}

SimplifyOptions Document::Simplification() const {
    if (!settings_.Simplifies()) {
        return {};
    }
    // A set count wins over the one taken from the sensitivity. The smallest region is in pixels
    // here, not in hundredths of mm².
    return {settings_.regionCount > 0 ? settings_.regionCount : RegionCountForSensitivity(sensitivity_),
            settings_.smallestRegion};
}

// With simplification on, `threshold` does not steer the growth, which starts from kFineThreshold;
// it is only recorded. A recorded value of 0 or more tells CurrentGroups and RestoreGroups that
// the groups can be grown again instead of copied.
void Document::GrowGroups(int32_t threshold, const SimplifyOptions& simplified) {
    if (simplified == SimplifyOptions{}) {
        pixGroupCount_ = GrowRegions(richPixels_, width_, height_, threshold, &ThreadPool::Shared());
    } else {
        pixGroupCount_ = SimplifyRegions(richPixels_, width_, height_, kFineThreshold, simplified, &ThreadPool::Shared(),
                                         keepsFineRegions_ ? &fineRegions_ : nullptr);
    }
    groupsGrownAt_ = threshold;
    groupsSimplified_ = simplified;
}

int32_t Document::SmallestRegionPixels(int32_t hundredthsMm2) const {
    if (hundredthsMm2 <= 0 || width_ < 1 || height_ < 1) {
        return 0;
    }
    const double mmPerPixel = FitOnPaper(paper_, width_, height_).mmPerPixel;
    // Divides the area in mm² by the area of one pixel. For example, 400 hundredths are 4 mm²; at
    // 0.2 mm a pixel, 4 / 0.04 gives 100 pixels. An area that rounds to 0 becomes 1, because 0
    // means no smallest size.
    return std::max(static_cast<int32_t>(std::lround(hundredthsMm2 / 100.0 / (mmPerPixel * mmPerPixel))), 1);
}

bool Document::SetSimplification(int32_t regionCount, int32_t smallestRegionHundredthsMm2) {
    ProjectSettings next = settings_;
    next.regionCount = std::max(regionCount, 0);
    next.smallestRegionHundredthsMm2 = std::max(smallestRegionHundredthsMm2, 0);
    next.smallestRegion = SmallestRegionPixels(next.smallestRegionHundredthsMm2);
    // Compared after the conversion to pixels, so the same area on a different paper can still
    // count as a change. Without a picture the settings are kept but the result is false, and
    // FromPicture later converts the area for the picture it opens.
    if (next == settings_) {
        return false;
    }
    settings_ = next;
    return ComputeAutoOutLine();
}

bool Document::ComputeAutoOutLine() {
    if (!HasPicture()) {
        return false;
    }
    const SimplifyOptions simplified = Simplification();
    if (simplified == SimplifyOptions{}) {
        // Grows and draws in one call, so this branch records the threshold itself; the other
        // branch leaves that to GrowGroups.
        pixGroupCount_ = dravolin::ComputeAutoOutLine(richPixels_, width_, height_, joinThreshold_,
                                                      outLineImage_, settings_.smallestPiece);
        groupsGrownAt_ = joinThreshold_;
        groupsSimplified_ = {};
    } else {
        GrowGroups(joinThreshold_, simplified);
        MakeWhiteBitmap(outLineImage_, width_, height_);
        DrawOutLine();
    }
    ++growths_;
    ++groupsVersion_;
    return true;
}

void Document::ResetOutLineImage() {
    if (HasPicture()) {
        MakeWhiteBitmap(outLineImage_, width_, height_);
    }
}

Bitmap& Document::EnsureOutLineImage() {
    if (!outLineImage_) {
        MakeWhiteBitmap(outLineImage_, width_, height_);
    }
    return *outLineImage_;
}

// Adds lines to whatever the bitmap holds, so callers whiten it first, or old borders would
// remain. Specks go last, as they can only be judged once all lines are drawn.
void Document::DrawOutLine() {
    if (outLineImage_ && HasPicture()) {
        dravolin::DrawOutLine(richPixels_, *outLineImage_, &ThreadPool::Shared());
        RemoveSpecks(richPixels_, *outLineImage_, settings_.smallestPiece);
    }
}

bool Document::ResetEditStates() {
    if (!HasPicture()) {
        return false;
    }
    dravolin::ResetEditStates(richPixels_);
    return true;
}

// The size is stored even when no OutLine exists yet, so the next drawing uses it.
bool Document::SetSmallestPiece(int32_t pixels) {
    const bool changed = pixels != settings_.smallestPiece;
    settings_.smallestPiece = pixels;
    if (!changed || !outLineImage_) {
        return false;
    }
    // Drawn anew from the groups and edits: pieces removed at a larger size come back.
    outLineImage_->FillWhite();
    DrawOutLine();
    return true;
}

// The edit states must be reset before DrawOutLine, which would otherwise paint the hand edits
// again. The groups stay untouched.
bool Document::ClearManualEdits() {
    ResetOutLineImage();
    if (!ResetEditStates()) {
        return false;
    }
    DrawOutLine();
    return true;
}

bool Document::AutoCleanUp() {
    if (!HasPicture() || !outLineImage_) {
        return false;
    }
    dravolin::AutoCleanUp(*outLineImage_, richPixels_);
    return true;
}

bool Document::NewOutLine() {
    ResetOutLineImage();
    const bool hadPicture = ResetEditStates();
    // Regrows and draws only if the threshold changes; otherwise the OutLine stays white. The
    // return value tells whether there was a picture, not whether anything grew.
    ApplySensitivity(kNewOutLineSensitivity);
    return hadPicture;
}

ImageRect Document::BrushSquareAt(int32_t x, int32_t y, int32_t radius) const {
    return BrushSquare(x, y, radius, width_, height_);
}

void Document::PaintBrush(ImageRect square, EditState state, OverLines overLines) {
    Bitmap& outLine = EnsureOutLineImage();
    if (!square.IsEmpty()) {
        PaintBrushRect(richPixels_, outLine, square, state, overLines);
    }
    // Marked as edited even when the clipped square is empty.
    outLineEdited_ = true;
}

GroupState Document::CurrentGroups() const {
    GroupState groups;
    groups.count = pixGroupCount_;
    groups.grownAtThreshold = groupsGrownAt_;
    groups.simplified = groupsSimplified_;
    // Grown groups are described by threshold and simplification alone; only groups that cannot be
    // regrown cost a number per pixel in the history.
    if (groupsGrownAt_ < 0) {
        groups.stored.reserve(richPixels_.size());
        for (const RichPixel& pixel : richPixels_) {
            groups.stored.push_back(pixel.group);
        }
    }
    return groups;
}

void Document::RestoreGroups(const GroupState& groups) {
    // Uses the simplification saved with the groups, not the current settings, so it does not
    // matter that ApplyStep restores the settings afterwards.
    if (groups.grownAtThreshold >= 0) {
        // Growing is exact: the same colours and threshold give the same groups and numbers.
        GrowGroups(groups.grownAtThreshold, groups.simplified);
    } else {
        // `stored` must hold one entry per pixel, in the order of the records.
        for (std::size_t i = 0; i < richPixels_.size(); ++i) {
            richPixels_[i].group = groups.stored[i];
        }
    }
    pixGroupCount_ = groups.count;
    groupsGrownAt_ = groups.grownAtThreshold;
    groupsSimplified_ = groups.simplified;
    // Makes the cached sheet and mean colours stale. Growths() does not move, since this is a
    // restoration and not a new automatic OutLine.
    ++groupsVersion_;
}

void Document::RestoreGroupsAfterFailure(const GroupState& groups) {
    try {
        RestoreGroups(groups); // a regrowth needs only a few rows of memory
    } catch (const std::bad_alloc&) {
        ClearGroups(); // no groups rather than half-linked ones, until the next growth
    }
}

void Document::ClearGroups() {
    ++groupsVersion_;
    pixGroupCount_ = 0;
    // Marks the groups as not regrowable, so a later CurrentGroups copies the cleared numbers
    // instead of recording a threshold that would bring the old groups back.
    groupsGrownAt_ = -1;
    groupsSimplified_ = {};
    ResetGroups(richPixels_);
}

void Document::ClearGroupsAfterFailure() {
    ClearGroups();
    if (outLineImage_) {
        outLineImage_->FillWhite();
    }
}

void Document::ApplyStep(const DocumentStep& step, bool undo) {
    if (!outLineImage_ || !HasPicture()) {
        return;
    }
    ApplyStepPixels(step, undo, richPixels_, *outLineImage_);
    // A step without groups for this side leaves the current ones alone. One that has them must
    // have the other side too, as the rollback below reads it.
    if (const auto& groups = undo ? step.groupsBefore : step.groupsAfter) {
        try {
            RestoreGroups(*groups);
        } catch (const std::bad_alloc&) {
            // The document stays where it was: half-linked groups would be saved as they are.
            ApplyStepPixels(step, !undo, richPixels_, *outLineImage_);
            RestoreGroupsAfterFailure(*(undo ? step.groupsAfter : step.groupsBefore));
            throw;
        }
    }
    // Comes last so that a failed regrowth, which throws above, leaves sensitivity, threshold and
    // settings unchanged.
    RestoreSettings(step, undo);
}

void Document::RestoreSettings(const DocumentStep& step, bool undo) {
    sensitivity_ = undo ? step.sensitivityBefore : step.sensitivityAfter;
    // Taken from the step rather than computed, so it returns exactly as it was whatever the
    // largest distance is now.
    joinThreshold_ = undo ? step.thresholdBefore : step.thresholdAfter;
    settings_ = undo ? step.settingsBefore : step.settingsAfter;
}

// Needs an existing OutLine bitmap, which is dereferenced unchecked.
void Document::RestorePixels(const PixelSnapshot& snapshot) {
    RestorePixelSnapshot(snapshot, richPixels_, *outLineImage_);
}

bool Document::WriteProject(std::FILE* file, Progress* progress) const {
    return dravolin::WriteProject(file, fileVersion_, width_, height_, richPixels_, sensitivity_,
                                  settings_, progress);
}

ProjectWriteStatus Document::WriteProjectFile(const std::string& path, Progress* progress) const {
    return dravolin::WriteProjectFile(path, fileVersion_, width_, height_, richPixels_, sensitivity_,
                                      true, settings_, progress);
}

void Document::Release() {
    colorImage_.reset();
    // From here HasPicture() is false, so growing, drawing and the Colours view turn into calls
    // that do nothing or give null.
    imageLoaded_ = false;
    richPixels_ = {};
    fineRegions_ = FineRegions();
    pixGroupCount_ = 0;
    outLineImage_.reset();
    width_ = height_ = 0;
}

} // namespace dravolin
