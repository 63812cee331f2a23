// The editing commands: brush mode and size, strokes, Clear Manual Edits, AutoCleanUp, Remove
// Specks, undo and redo.

#include "app/MainWindow.h"
#include "app/BusyCursor.h"

#include <QAction>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>

#include <optional>

namespace dravolin {

void TApplicationFrame::EditSelectDrawModeExecute(QObject*) {
    if (!eraseMode) {
        return;
    }
    eraseMode = false;
    EditSelectDraw->setChecked(true);
    EditSelectErase->setChecked(false);
    EditDrawButton->setChecked(true);
}

void TApplicationFrame::EditSelectEraseModeExecute(QObject*) {
    if (eraseMode) {
        return;
    }
    eraseMode = true;
    EditSelectDraw->setChecked(false);
    EditSelectErase->setChecked(true);
    EditEraseButton->setChecked(true);
}

// The size commands always run: choosing the current size again still resets the marks.
void TApplicationFrame::SelectBrush(int radius, QAction* action) {
    // ApplyBrushAt reads brushRadius at each position it paints, so a new size takes effect from
    // the next position without touching what is painted already.
    brushRadius = radius;
    for (QAction* each : {EditSelectFineBrush, EditSelectMediumBrush, EditSelectCoarseBrush}) {
        each->setChecked(each == action); // the toolbar buttons follow their actions
    }
}

void TApplicationFrame::EditSelectFineBrushExecute(QObject*) {
    SelectBrush(fineBrushRadius, EditSelectFineBrush);
}

void TApplicationFrame::EditSelectMediumBrushExecute(QObject*) {
    SelectBrush(mediumBrushRadius, EditSelectMediumBrush);
}

void TApplicationFrame::EditSelectCoarseBrushExecute(QObject*) {
    SelectBrush(coarseBrushRadius, EditSelectCoarseBrush);
}

void TApplicationFrame::ZoomedImageMouseDown(QObject*, Qt::MouseButton Button, Qt::MouseButtons Shift,
                                             int X, int Y) {
    if (Shift & Qt::LeftButton) {
        // Shift holds all the buttons that are down, Button only the one that changed. Pressing
        // another button while the left one is held therefore paints at that point but stays in
        // the running stroke.
        if (Button == Qt::LeftButton) {
            history_->BeginStroke(); // press to release: one step
            // Forgets where the last stroke ended, so that a drag never joins this stroke to it.
            // ApplyBrushAt below sets the new starting position.
            lastBrushAt_.reset();
        }
        ApplyBrushAt(view_.ScreenToImageX(X), view_.ScreenToImageY(Y));
    }
}

void TApplicationFrame::ZoomedImageMouseMove(QObject*, Qt::MouseButtons Shift, int X, int Y) {
    if (Shift & Qt::LeftButton) {
        DragBrushTo(view_.ScreenToImageX(X), view_.ScreenToImageY(Y));
    }
}

// Paints a drag to (x, y) in image coordinates. Mouse moves can arrive far apart, so with
// joinBrushPositions on, the brush is applied along the segment from the last painted position.
// With the preference off, no position yet or no picture, only the given point is tried.
void TApplicationFrame::DragBrushTo(int x, int y) {
    if (!preferences_.joinBrushPositions || !lastBrushAt_ || !document_.HasPicture()) {
        ApplyBrushAt(x, y);
        return;
    }
    // A copy is needed because ApplyBrushAt overwrites lastBrushAt_ during the walk. Starting at
    // (10, 10), once (11, 10) is painted lastBrushAt_ is (11, 10), while the test below must still
    // compare with (10, 10).
    const QPoint from = *lastBrushAt_;
    WalkSegment(from.x(), from.y(), x, y, [&](int32_t px, int32_t py) {
        if (px != from.x() || py != from.y()) { // the last position is painted already
            ApplyBrushAt(px, py);
        }
    });
}

void TApplicationFrame::ZoomedImageMouseUp(QObject*, Qt::MouseButton Button, Qt::MouseButtons, int,
                                           int) {
    // Only releasing the left button closes the undo step that ZoomedImageMouseDown began; another
    // button released in mid-stroke leaves it open.
    if (Button == Qt::LeftButton) {
        history_->EndStroke();
        lastBrushAt_.reset();
    }
    ShowFileName(); // the edited mark appears once the stroke is finished
}

// Applies the brush once, centred on an image position. The history does the painting, so the
// change belongs to the stroke's undo step, and only the area under the brush is redrawn.
void TApplicationFrame::ApplyBrushAt(int x, int y) {
    const OverLines overLines = preferences_.keepStrokesOverLines ? OverLines::Keep : OverLines::Follow;
    if (!history_->Brush(x, y, brushRadius, eraseMode ? esErased : esDrawn, overLines)) {
        NoticeNoPicture();
        return;
    }
    // Set only after the brush was applied, so a refused attempt never becomes the start of a
    // joined segment.
    lastBrushAt_ = QPoint(x, y);
    RedrawBrushArea(x, y, brushRadius);
}

void TApplicationFrame::EditClearManualEditsExecute(QObject*) {
    // The question comes before RecordStep, so stopping here leaves the document and its history
    // as they were.
    if (!QuerySaveEdits()) {
        return;
    }
    RecordStep(tr("Clear Manual Edits"), [this] {
        if (!document_.ClearManualEdits()) {
            NoticeNoPicture();
        }
    });
    RedrawView();
}

void TApplicationFrame::EditAutoCleanUpExecute(QObject*) {
    // The change runs inside RecordStep so that it can be undone as a whole; the redraw waits
    // until it has succeeded.
    RecordStep(tr("AutoCleanUp"), [this] { document_.AutoCleanUp(); });
    RedrawView();
}

void TApplicationFrame::EditRemoveSpecksExecute(QObject*) {
    if (!document_.HasPicture() || !document_.outLineImage()) {
        NoticeNoPicture();
        return;
    }
    // Taken before the dialog opens, because each preview changes the document's own value.
    const int before = document_.smallestPiece();
    // The dialog shows each value on the OutLine as it moves; Cancel puts the earlier one back.
    RecordStep(tr("Remove Specks"), [this, before] {
        const std::optional<int> chosen =
            seams_->AskSmallestPiece(this, before, [this](int pixels) { SetSmallestPiece(pixels); });
        // Set again whatever the last preview was, so the document ends on the answer given. With
        // 0 before and a preview of 12, Cancel sets 0 again.
        SetSmallestPiece(chosen ? *chosen : before);
    });
}

void TApplicationFrame::EditSimplifyRegionsExecute(QObject*) {
    if (!document_.HasPicture() || !document_.outLineImage()) {
        NoticeNoPicture();
        return;
    }
    SyncPaper();
    const ProjectSettings& settings = document_.settings();
    const SimplifyChoice before{settings.regionCount, settings.smallestRegionHundredthsMm2};
    // Each choice is shown on the OutLine as it changes; Cancel puts the earlier one back.
    RecordStep(tr("Simplify Regions"), [this, before] {
        // The dialog runs inside the recorded change, so all its previews and the final value fall
        // into one step. The callback gives the dialog the number of groups that each choice
        // leaves.
        const std::optional<SimplifyChoice> chosen = seams_->AskSimplification(
            this, before, [this](const SimplifyChoice& choice) { return SetSimplification(choice); });
        SetSimplification(chosen ? *chosen : before);
        // Reached only after the choice has been applied without an exception; previews and
        // cancelled choices are not stored.
        if (chosen) {
            QSettings stored(kSettingsOrganization, kSettingsApplication); // new pictures open so
            stored.setValue(kRegionCountSetting, chosen->regionCount);
            stored.setValue(kSmallestRegionSetting, chosen->smallestRegionHundredthsMm2);
        }
    });
}

void TApplicationFrame::EditPaintByNumberExecute(QObject*) {
    if (!document_.HasPicture() || !document_.outLineImage()) {
        NoticeNoPicture();
        return;
    }
    SyncPaper();
    const PaintChoice before{document_.paintColours(), document_.paintPalette()};
    // The sheet is shown in the Colours view as the value changes; Cancel puts the earlier back.
    ViewSelectColours->trigger();
    RecordStep(tr("Paint by Number"), [this, before] {
        const std::optional<PaintChoice> chosen = seams_->AskPaintColours(
            this, before, [this](const PaintChoice& choice) { return SetPaintChoice(choice); });
        SetPaintChoice(chosen ? *chosen : before);
    });
}

// Applies both halves of the choice before a single redraw, and returns a count for the dialog:
// the entries of the sheet's paintOf when there is a sheet, otherwise the groups. A sheet with 12
// entries gives 12; without a sheet, 340 groups give 340.
int TApplicationFrame::SetPaintChoice(const PaintChoice& choice) {
    const BusyCursor busy(GrowthTakesLong(document_));
    document_.SetPaintColours(choice.colours);
    document_.SetPaintPalette(choice.palette);
    RedrawView();
    const PaintSheet* sheet = document_.Sheet();
    return sheet ? static_cast<int>(sheet->sheet.paintOf.size()) : document_.pixGroupCount();
}

int TApplicationFrame::SetSimplification(const SimplifyChoice& choice) {
    // Lives until the function returns, so it spans the redraw as well as the change.
    const BusyCursor busy(GrowthTakesLong(document_));
    if (document_.SetSimplification(choice.regionCount, choice.smallestRegionHundredthsMm2)) {
        RedrawView();
    }
    return document_.pixGroupCount();
}

void TApplicationFrame::EditPreferencesExecute(QObject*) {
    // Cancel gives no value and leaves both the preferences in use and the saved ones alone. The
    // brush reads preferences_ at each use, so a new choice applies from the next mouse event.
    if (const std::optional<Preferences> chosen = seams_->AskPreferences(this, preferences_)) {
        preferences_ = *chosen;
        preferences_.Save();
    }
}

void TApplicationFrame::EditUndoExecute(QObject*) { StepThroughHistory(true); }
void TApplicationFrame::EditRedoExecute(QObject*) { StepThroughHistory(false); }

// Shared by undo and redo. A failure still redraws the view, since the step may have stopped
// partway, and is then passed on to the caller.
void TApplicationFrame::StepThroughHistory(bool undo) {
    try {
        undo ? history_->Undo() : history_->Redo();
    } catch (...) {
        RedrawViewAfterFailure();
        throw;
    }
    ShowSensitivity(); // the groups are restored already
    RedrawView();
}

// Runs a change through the history and brings the view and the sensitivity box back in line if it
// throws. On success nothing is redrawn here; callers such as EditAutoCleanUpExecute do that
// themselves.
void TApplicationFrame::RecordStep(const QString& name, const std::function<void()>& change) {
    try {
        history_->Record(name, change);
    } catch (...) {
        RedrawViewAfterFailure();
        ShowSensitivity(); // a digit typed into the box stays only if it took effect
        // Rethrows the same exception with its type intact, so a caller can still tell a lack of
        // memory from other errors.
        throw;
    }
}

void TApplicationFrame::ShowSensitivity() {
    const QSignalBlocker quiet(SensitivityEdit); // showing it changes nothing
    SensitivityEdit->setText(QString::number(document_.sensitivity()));
}

} // namespace dravolin
