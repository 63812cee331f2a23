#pragma once

#include "edit/Brush.h"
#include "edit/DocumentStep.h"
#include "io/Bitmap.h"
#include "io/PaintByNumberWriter.h"
#include "io/Progress.h"
#include "io/ProjectFile.h"
#include "io/VectorPage.h"
#include "regions/PaintByNumber.h"
#include "regions/RegionSimplification.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace dravolin {


// The name of a project that has no file yet: saving it asks for a name.
inline constexpr const char* kUntitledProjectName = "Untitled.dvl";
inline constexpr int32_t kOpenImageSensitivity = 50;
inline constexpr int32_t kNewOutLineSensitivity = 1;
// Simplified regions start from fine regions whose pixels lie within this squared colour
// distance of their region's mean (30 levels).
inline constexpr int32_t kFineThreshold = 900;

// Whether a document keeps its colour image once the records hold the colours: a document that
// is never shown lets it go, three bytes a pixel less for the growing and the outputs.
enum class ColorImageUse { Kept, DroppedOnceRead };

// One picture with everything a project stores and what is derived from it: the colour image,
// the pixel records with their groups and edit states, the OutLine, the sensitivity and its join
// threshold, the stored settings, the names and the edited state.
//
// A document is made whole by FromPicture or FromProject and then moved into place: a reader that
// fails leaves the open document untouched. The default document is empty (no picture): the
// operations that need a picture then change nothing and give false, for the caller to say so.
// Window and batch tool run these same operations, so they write the same bytes.
class Document {
  public:
    Document();
    // Empty, with the settings a first picture opens with (the batch tool's options).
    explicit Document(const ProjectSettings& settings);
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;
    Document& operator=(const Document&) = delete;
    // A picture's worth of memory: copied only when asked for.
    Document Clone() const { return Document(*this); }

    // The same content: size, records (colours, groups, edit states), OutLine, sensitivity,
    // threshold and settings. Names, the edited mark and whether the colour image is kept aside.
    friend bool operator==(const Document& a, const Document& b);

    // Opening a picture: records with its colours, every pixel esAuto, the largest neighbour
    // distance measured (a picture of one colour keeps `before`'s), sensitivity 50, and the
    // automatic OutLine grown and drawn. The project's name and the settings are `before`'s.
    static Document FromPicture(Bitmap picture, std::string imageFileName, const Document& before,
                                ColorImageUse use = ColorImageUse::Kept);

    // Opening a project read whole: its colours, groups as stored, edit states, settings and
    // sensitivity (clamped), the OutLine drawn from them. The stored groups are grown again
    // when the sensitivity was not on show (`sensitivityShown` false) and its threshold differs
    // from `before`'s: a project always opens as a typed sensitivity would show it. The
    // picture's name is `before`'s.
    static Document FromProject(Project project, std::string outLineFileName, const Document& before,
                                bool sensitivityShown);

    // --- what it holds ---
    bool HasPicture() const { return imageLoaded_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const BitmapSlot& colorImage() const { return colorImage_; }
    const BitmapSlot& outLineImage() const { return outLineImage_; }
    const std::vector<RichPixel>& richPixels() const { return richPixels_; }
    int32_t pixGroupCount() const { return pixGroupCount_; }
    int32_t sensitivity() const { return sensitivity_; }
    int32_t joinThreshold() const { return joinThreshold_; }
    int32_t maxColorDistance() const { return maxColorDistance_; }
    int32_t fileVersion() const { return fileVersion_; }
    int32_t smallestPiece() const { return settings_.smallestPiece; }
    const ProjectSettings& settings() const { return settings_; }
    const std::string& imageFileName() const { return imageFileName_; }
    const std::string& outLineFileName() const { return outLineFileName_; }
    bool outLineEdited() const { return outLineEdited_; }
    // Counts the growths, so a change can tell whether the groups were grown anew.
    std::size_t Growths() const { return growths_; }

    void SetOutLineFileName(std::string name) { outLineFileName_ = std::move(name); }
    void SetOutLineEdited(bool edited) { outLineEdited_ = edited; }

    // --- the sensitivity and the automatic OutLine ---
    // Clamps the value to 1–100 and computes the join threshold; grows nothing.
    void SetSensitivity(int64_t value);
    // What typing a number does: SetSensitivity and, with a picture, when the threshold changed,
    // the groups grown and the OutLine drawn anew. Gives whether it grew.
    bool ApplySensitivity(int64_t value);
    // Grows the groups at the join threshold and draws the OutLine with the hand edits.
    bool ComputeAutoOutLine();

    // --- OutLine clearing and drawing ---
    void ResetOutLineImage(); // white at the picture's size; nothing without a picture
    // The OutLine bitmap, made white at the picture's size if there is none.
    Bitmap& EnsureOutLineImage();
    void DrawOutLine(); // paints the groups' borders and hand edits, then removes the specks
    bool ResetEditStates(); // every pixel esAuto
    // Remove Specks' setting; gives whether the OutLine was drawn anew with it.
    bool SetSmallestPiece(int32_t pixels);

    // --- paint by number and the Colours view ---
    // The sheet's number of paints (0: none; else 2 to 64), kept in the settings; the groups stay
    // as they are, the sheet is made from them when asked. Gives whether it changed.
    bool SetPaintColours(int32_t colours);
    int32_t paintColours() const { return settings_.paintColours; }
    // The sheet's paints from a GIMP palette file's text (empty: chosen from the picture), kept
    // in the settings; the text must parse (ParseGimpPalette). Gives whether it changed.
    bool SetPaintPalette(std::string paletteText);
    const std::string& paintPalette() const { return settings_.paintPalette; }
    // The paint-by-number sheet of the groups as they are now, made on first asking after they
    // or the setting changed; null without a picture or with no sheet asked.
    const PaintSheet* Sheet();
    // What the Colours view shows: the sheet's paints with its borders, or without a sheet each
    // group in its mean colour with the OutLine. Null without a picture.
    const Bitmap* ColoursImage();
    const Bitmap* ColoursOutLine();

    // --- simplified regions ---
    // The page sizes on paper are measured on: the printer's paper, or the locale's (not stored).
    void SetPaper(const Paper& paper) { paper_ = paper; }
    // Regions a person can colour (see SimplifyRegions): a count (0: from the sensitivity) and
    // a smallest area in hundredths of mm² on the paper (0: none); both 0: off, the groups as
    // grown. Gives whether the groups were grown anew.
    bool SetSimplification(int32_t regionCount, int32_t smallestRegionHundredthsMm2);
    // What the growth simplifies to now (none when off).
    SimplifyOptions Simplification() const;
    // An area on paper in pixels of this picture, fitted on the paper as printing fits it.
    int32_t SmallestRegionPixels(int32_t hundredthsMm2) const;

    // --- commands ---
    bool ClearManualEdits(); // the hand edits let go and the OutLine drawn from the groups
    bool AutoCleanUp();
    // A new, unedited OutLine: white, every pixel esAuto, the sensitivity 1 (grown anew when
    // its threshold changed). Gives false without a picture, after setting the sensitivity.
    bool NewOutLine();
    // The brush's square around image point (x, y) (see BrushSquare), clipped to the picture.
    ImageRect BrushSquareAt(int32_t x, int32_t y, int32_t radius) const;
    // Paints the square towards `state` and marks the OutLine edited.
    void PaintBrush(ImageRect square, EditState state, OverLines overLines = OverLines::Follow);

    // --- groups, for the history ---
    GroupState CurrentGroups() const;
    // Grows or copies the groups back; throws std::bad_alloc when even a growth has no memory.
    void RestoreGroups(const GroupState& groups);
    // The groups back after a failed change; if even that runs out of memory, none.
    void RestoreGroupsAfterFailure(const GroupState& groups);
    // After a change of the whole OutLine failed halfway: no groups and a white OutLine.
    void ClearGroupsAfterFailure();
    // Puts the pixels, groups and settings of the step's one side (undo: before). When the
    // groups cannot be grown for lack of memory, the document stays as it was and bad_alloc
    // is thrown.
    void ApplyStep(const DocumentStep& step, bool undo);
    // The sensitivity, threshold and smallest piece of a step's side, as they were.
    void RestoreSettings(const DocumentStep& step, bool undo);
    // Every edit state and OutLine colour as the snapshot holds them; allocates nothing.
    void RestorePixels(const PixelSnapshot& snapshot);

    // --- saving ---
    bool WriteProject(std::FILE* file, Progress* progress = nullptr) const;
    ProjectWriteStatus WriteProjectFile(const std::string& path, Progress* progress = nullptr) const;

    // Exit: the picture, records and OutLine let go; the names stay.
    void Release();

    // Lets go of the fine regions kept for the next simplification (hundreds of megabytes at
    // 24 MP), for a document whose groups will not change again: the batch tool's, once grown.
    // A later simplification grows them anew, to the same regions.
    void ReleaseFineRegions() { fineRegions_ = FineRegions(); }

    // Whether a simplification keeps the fine regions for the next one (the default), carried
    // to the documents that follow this one. A document simplified only once (the batch tool's,
    // with no sensitivity to apply) need not: its simplification then merges in place of them.
    void KeepFineRegions(bool keep) { keepsFineRegions_ = keep; }

  private:
    Document(const Document&) = default;
    // A picture of that size opened after `before`: its names and largest distance carried over.
    static Document Following(const Document& before, const ProjectSettings& settings,
                              int32_t width, int32_t height);
    void MeasureMaxColorDistance();
    void ClearGroups();
    // The groups grown at `threshold`, then simplified as asked (nothing drawn).
    void GrowGroups(int32_t threshold, const SimplifyOptions& simplified);

    std::string imageFileName_;
    std::string outLineFileName_ = kUntitledProjectName;
    BitmapSlot colorImage_;
    std::vector<RichPixel> richPixels_;
    int32_t pixGroupCount_ = 0; // the members of each group are derived on demand
    BitmapSlot outLineImage_;
    bool imageLoaded_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool outLineEdited_ = false;
    int32_t sensitivity_ = kOpenImageSensitivity;
    int32_t joinThreshold_ = 0;
    int32_t maxColorDistance_ = kLargestColorDistance;
    int32_t fileVersion_ = kProjectFileVersion;
    ProjectSettings settings_;
    int32_t groupsGrownAt_ = -1; // the threshold the groups were grown at; -1: as stored
    SimplifyOptions groupsSimplified_; // and how they were simplified then
    FineRegions fineRegions_;          // the picture's fine regions, for the next simplification
    bool keepsFineRegions_ = true;
    Paper paper_{210, 297, 10, 10, 10, 10};
    std::size_t growths_ = 0;
    std::size_t groupsVersion_ = 0; // changes whenever the groups may have
    std::shared_ptr<const PaintSheet> sheet_; // made for sheetVersion_
    std::size_t sheetVersion_ = 0;
    std::string sheetPalette_;
    int32_t sheetColours_ = 0;
    double sheetMmPerPixel_ = 0;
    std::shared_ptr<const Bitmap> meanColours_; // made for meanColoursVersion_
    std::size_t meanColoursVersion_ = 0;
};

} // namespace dravolin
