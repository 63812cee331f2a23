// The frame's brush mode and size commands.

#include "app/DravolinMainForm.h"
#include "edit/AutoCleanUp.h"
#include "edit/Brush.h"
#include "edit/DocumentStep.h"
#include "segment/RegionGrowing.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <optional>
#include <memory>
#include <new>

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
    // PaintBrushRect is handed the square built from this radius, so a new size takes effect with
    // the next dab, even in the middle of a stroke.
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
    // Shift holds the buttons that are down and Button the one that caused this event. Pressing
    // the right button while the left is held therefore paints a dab but does not begin a second
    // stroke, which would cut the running one in two.
    if (Shift & Qt::LeftButton) {
        if (Button == Qt::LeftButton && outLineImage && !historyPaused_) {
            stroke_.Begin(outLineImage->Width(), outLineImage->Height()); // press to release: one step
        }
        ApplyBrushAt(ScreenToImageX(X), ScreenToImageY(Y));
    }
}

void TApplicationFrame::ZoomedImageMouseMove(QObject*, Qt::MouseButtons Shift, int X, int Y) {
    if (Shift & Qt::LeftButton) {
        ApplyBrushAt(ScreenToImageX(X), ScreenToImageY(Y));
    }
}

void TApplicationFrame::ZoomedImageMouseUp(QObject*, Qt::MouseButton Button, Qt::MouseButtons, int,
                                           int) {
    // Recording is true only after a press that called Begin, so a release without a recorded
    // stroke pushes nothing.
    if (Button == Qt::LeftButton && stroke_.Recording() && outLineImage) {
        DocumentStep step = stroke_.Finish(richPixels, *outLineImage);
        // A stroke changes none of these values, yet ApplyStep assigns them whichever way it goes.
        // Both sides must hold the current ones, or undoing a stroke would set them to the
        // struct's defaults.
        step.sensitivityBefore = step.sensitivityAfter = sensitivity;
        step.thresholdBefore = step.thresholdAfter = joinThreshold;
        step.smallestPieceBefore = step.smallestPieceAfter = smallestPiece_;
        if (!step.IsEmpty()) {
            PushStep(tr("Brush Stroke"), std::move(step));
        }
    }
    ShowFileName(); // the edited mark appears once the stroke is finished
}

void TApplicationFrame::ApplyBrushAt(int x, int y) {
    if (!colorImage) {
        ShowNotice(tr("Please load a color image first"));
        return;
    }
    // The OutLine is made on demand here, before its width and height are needed to clip the
    // square.
    if (!outLineImage) {
        ResetOutLineImage();
    }
    const ImageRect square =
        BrushSquare(x, y, brushRadius, outLineImage->Width(), outLineImage->Height());
    if (!square.IsEmpty()) {
        // Touch must come before PaintBrushRect: it notes each pixel's values as they are now, and
        // after painting the old ones would be gone.
        stroke_.Touch(richPixels, *outLineImage, square.left, square.top, square.right,
                      square.bottom);
        PaintBrushRect(richPixels, *outLineImage, square, eraseMode ? esErased : esDrawn);
    }
    RedrawBrushArea(x, y, brushRadius);
    outLineEdited = true;
}

void TApplicationFrame::EditClearManualEditsExecute(QObject*) {
    // Asked before RecordStep, so a refusal leaves pixels and history as they were.
    if (!QuerySaveEdits()) {
        return;
    }
    RecordStep(tr("Clear Manual Edits"), [this] {
        ResetOutLineImage();
        ResetEditStates();
        DrawOutLine();
    });
    RedrawView();
}

void TApplicationFrame::EditAutoCleanUpExecute(QObject*) {
    RecordStep(tr("AutoCleanUp"), [this] {
        // Tested inside the change because RecordStep still runs it, unrecorded, when no picture
        // is loaded.
        if (imageLoaded && outLineImage) {
            AutoCleanUp(*outLineImage, richPixels);
        }
    });
    RedrawView();
}

void TApplicationFrame::EditRemoveSpecksExecute(QObject*) {
    if (!imageLoaded || !outLineImage) {
        ShowNotice(tr("Please load a color image first"));
        return;
    }
    const int before = smallestPiece_;
    // The dialog shows each value on the OutLine as it moves; Cancel puts the earlier one back.
    RecordStep(tr("Remove Specks"), [this, before] {
        const std::optional<int> chosen =
            seams_->AskSmallestPiece(this, before, [this](int pixels) { SetSmallestPiece(pixels); });
        SetSmallestPiece(chosen ? *chosen : before);
    });
}

// One step of the document's history, on the frame's undo stack. The change itself has already
// happened when the step is pushed, so the first redo does nothing.
class StepCommand : public QUndoCommand {
  public:
    // The step is shared rather than owned so that KeepHistoryBounded can wrap it in a new command
    // without copying its pixel lists.
    StepCommand(TApplicationFrame& frame, const QString& name,
                std::shared_ptr<const DocumentStep> step)
        : QUndoCommand(name), frame_(frame), step_(std::move(step)) {}

    void undo() override { frame_.ApplyStep(*step_, true); }
    void redo() override {
        // QUndoStack::push calls redo at once. The flag swallows that one call; each later redo
        // applies the step.
        if (applied_) {
            applied_ = false;
            return;
        }
        frame_.ApplyStep(*step_, false);
    }
    const std::shared_ptr<const DocumentStep>& Step() const { return step_; }

  private:
    TApplicationFrame& frame_;
    std::shared_ptr<const DocumentStep> step_;
    bool applied_ = true;
};

void TApplicationFrame::EditUndoExecute(QObject*) { history_->undo(); }
void TApplicationFrame::EditRedoExecute(QObject*) { history_->redo(); }

GroupState TApplicationFrame::CurrentGroups() const {
    GroupState groups;
    groups.count = pixGroupCount;
    groups.grownAtThreshold = groupsGrownAt_;
    // Groups that came from a growth are described by threshold and count alone. Others cost four
    // bytes a pixel, so 10 million pixels take 40 MB.
    if (groupsGrownAt_ < 0) {
        groups.stored.reserve(richPixels.size());
        for (const RichPixel& pixel : richPixels) {
            groups.stored.push_back(pixel.group);
        }
    }
    return groups;
}

void TApplicationFrame::RestoreGroups(const GroupState& groups) {
    if (groups.grownAtThreshold >= 0) {
        // Growing is exact: the same colours and threshold give the same groups and numbers.
        GrowRegions(richPixels, colorImage->Width(), colorImage->Height(), groups.grownAtThreshold,
                    &ThreadPool::Shared());
    } else {
        // The stored numbers are matched to pixels by position, so the list must be as long as
        // richPixels.
        for (std::size_t i = 0; i < richPixels.size(); ++i) {
            richPixels[i].group = groups.stored[i];
        }
    }
    // Set only once the groups are in place: if the growth throws, the count and threshold still
    // describe the earlier groups.
    pixGroupCount = groups.count;
    groupsGrownAt_ = groups.grownAtThreshold;
}

void TApplicationFrame::RecordStep(const QString& name, const std::function<void()>& change) {
    // A change started from within another one runs as part of the outer step. This also protects
    // snapshot_, which the outer call is still using and a nested one would overwrite.
    if (recordingSteps_ > 0 || historyPaused_ || !imageLoaded || !outLineImage || !colorImage) {
        change();
        return;
    }
    ++recordingSteps_;
    // The destructor lowers the count on every way out, including the early return and a rethrow.
    // Otherwise one failure would stop all later recording.
    struct Done {
        int& count;
        ~Done() { --count; }
    } done{recordingSteps_};
    DocumentStep step;
    step.sensitivityBefore = sensitivity;
    step.thresholdBefore = joinThreshold;
    step.smallestPieceBefore = smallestPiece_;
    PixelSnapshot& before = snapshot_;
    GroupState groupsBefore;
    // Stays false while the snapshot and groups are being taken. If that runs out of memory
    // nothing has changed yet, and a half-filled snapshot must not be written back.
    bool changing = false;
    // A change that cannot be recorded fails as a whole, so nothing happens that undo misses.
    try {
        TakePixelSnapshot(richPixels, *outLineImage, before);
        groupsBefore = CurrentGroups();
        const std::size_t growthsBefore = growths_;
        changing = true;
        change();
        // Without an OutLine, or with another number of pixels, the snapshot's positions no longer
        // match the document, so no step can be made.
        if (ReplacedSince(before)) {
            return;
        }
        RecordChangedPixels(before, richPixels, *outLineImage, step);
        // The counter tells whether groups were rebuilt without comparing them pixel by pixel.
        if (growths_ != growthsBefore) {
            step.groupsAfter = CurrentGroups();
        }
    } catch (...) {
        if (changing) {
            PutBackAfterFailure(before, groupsBefore, step);
        }
        ShowSensitivity(); // a digit typed into the box stays only if it took effect
        throw;
    }
    // Moved only after the try block, because the failure path still needs groupsBefore. Both
    // sides are filled together, which ApplyStep relies on when it has to go back.
    if (step.groupsAfter) {
        step.groupsBefore = std::move(groupsBefore);
    }
    step.sensitivityAfter = sensitivity;
    step.thresholdAfter = joinThreshold;
    step.smallestPieceAfter = smallestPiece_;
    if (!step.IsEmpty()) {
        PushStep(name, std::move(step));
    }
}

void TApplicationFrame::PutBackAfterFailure(const PixelSnapshot& before, const GroupState& groups,
                                            const DocumentStep& step) {
    if (ReplacedSince(before)) {
        return; // which put back its own
    }
    // Pixels go first, as this cannot run out of memory; restoring the groups may.
    RestorePixelSnapshot(before, richPixels, *outLineImage);
    RestoreGroupsAfterFailure(groups);
    sensitivity = step.sensitivityBefore;
    joinThreshold = step.thresholdBefore;
    smallestPiece_ = step.smallestPieceBefore;
    RedrawViewAfterFailure();
}

bool TApplicationFrame::ReplacedSince(const PixelSnapshot& before) const {
    return !outLineImage || richPixels.size() != before.states.size();
}

void TApplicationFrame::RestoreGroupsAfterFailure(const GroupState& groups) {
    try {
        RestoreGroups(groups); // a regrowth needs only a few rows of memory
    } catch (const std::bad_alloc&) {
        ResetPixGroups(); // no groups rather than half-linked ones, until the next growth
    }
}

void TApplicationFrame::ShowSensitivity() {
    const QSignalBlocker quiet(SensitivityEdit); // showing it changes nothing
    SensitivityEdit->setText(QString::number(sensitivity));
}

void TApplicationFrame::PushStep(const QString& name, DocumentStep step) {
    // The stack takes ownership of the command and drops any undone steps above the current
    // position.
    history_->push(new StepCommand(*this, name, std::make_shared<const DocumentStep>(std::move(step))));
    KeepHistoryBounded();
}

void TApplicationFrame::ApplyStep(const DocumentStep& step, bool undo) {
    if (!outLineImage || !colorImage) {
        return;
    }
    ApplyStepPixels(step, undo, richPixels, *outLineImage);
    // An empty optional means the step left the groups alone, so the costly regrowth is skipped.
    if (const auto& groups = undo ? step.groupsBefore : step.groupsAfter) {
        try {
            RestoreGroups(*groups);
        } catch (const std::bad_alloc&) {
            // The history stays where it was, and so does the document: half-linked groups
            // would be saved as they are.
            ApplyStepPixels(step, !undo, richPixels, *outLineImage);
            // The opposite side from the one that failed: when undoing, the document still stands
            // after the step.
            RestoreGroupsAfterFailure(*(undo ? step.groupsAfter : step.groupsBefore));
            RedrawViewAfterFailure();
            // QUndoStack moves its index only after undo or redo returns, so throwing keeps
            // history and document in line.
            throw;
        }
    }
    // Assigned after the groups, so a failure above leaves these values untouched.
    sensitivity = undo ? step.sensitivityBefore : step.sensitivityAfter;
    joinThreshold = undo ? step.thresholdBefore : step.thresholdAfter;
    smallestPiece_ = undo ? step.smallestPieceBefore : step.smallestPieceAfter;
    ShowSensitivity(); // the groups are restored already
    RedrawView();
}

void TApplicationFrame::ResetHistory() {
    // Clearing also makes the empty stack clean at index 0, so ShowEditedMark finds no stroke and
    // removes the mark.
    history_->clear();
    stroke_ = StrokeRecorder();
    snapshot_ = PixelSnapshot(); // sized for the document that was
    ShowEditedMark();
}

void TApplicationFrame::MarkSaved() {
    history_->setClean();
    ShowEditedMark();
}

void TApplicationFrame::ShowEditedMark() {
    // Edited when a brush stroke lies between the state last saved or opened and this one.
    const int clean = history_->cleanIndex();
    const int index = history_->index();
    // A negative index means the saved state cannot be reached through the history. The mark then
    // stays once set, and any step in the history sets it.
    if (clean < 0) {
        outLineEdited = outLineEdited || index > 0;
    } else {
        bool stroked = false;
        // Command i leads from index i to i + 1. With clean 2 and index 5, commands 2, 3 and 4 lie
        // between; with clean 2 and index 0, commands 0 and 1.
        for (int i = std::min(clean, index); i < std::max(clean, index); ++i) {
            const auto* command = static_cast<const StepCommand*>(history_->command(i));
            stroked = stroked || command->Step()->byBrush;
        }
        outLineEdited = stroked;
    }
    ShowFileName();
}

std::size_t TApplicationFrame::HistoryBytes() const {
    std::size_t bytes = 0;
    for (int i = 0; i < history_->count(); ++i) {
        bytes += static_cast<const StepCommand*>(history_->command(i))->Step()->Bytes();
    }
    return bytes;
}

void TApplicationFrame::KeepHistoryBounded() {
    std::size_t bytes = 0;
    int keepFrom = history_->count();
    // Walks from the newest step back. With a limit of 100 and sizes 50, 30, 60 from oldest to
    // newest, the sums are 60, 90, 140, so keepFrom ends at 1. The newest step is kept even when
    // it alone exceeds the limit.
    for (int i = history_->count() - 1; i >= 0; --i) {
        bytes += static_cast<const StepCommand*>(history_->command(i))->Step()->Bytes();
        if (bytes > historyLimitBytes_ && i < history_->count() - 1) {
            break;
        }
        keepFrom = i;
    }
    if (keepFrom == 0) {
        return;
    }
    // Qt's stack cannot drop its oldest commands: it is filled again with the newer ones.
    std::vector<std::pair<QString, std::shared_ptr<const DocumentStep>>> kept;
    for (int i = keepFrom; i < history_->count(); ++i) {
        const auto* command = static_cast<const StepCommand*>(history_->command(i));
        kept.emplace_back(command->text(), command->Step());
    }
    // Read before clear, which resets it.
    const int clean = history_->cleanIndex();
    const QSignalBlocker quiet(history_);
    history_->clear();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Marked just before the push that leaves this state. With keepFrom 2 and clean 3, that is
        // before the second kept step, giving a clean index of 1.
        if (static_cast<int>(i) + keepFrom == clean) {
            history_->setClean();
        }
        // A new command ignores its first redo, so refilling does not touch the document. It ends
        // at the top, where PushStep had left it.
        history_->push(new StepCommand(*this, kept[i].first, kept[i].second));
    }
    // The newest state has no push after it, so the loop cannot mark it.
    if (clean == keepFrom + static_cast<int>(kept.size())) {
        history_->setClean();
    } else if (clean < keepFrom) {
        history_->resetClean(); // the saved state is no longer in the history
    }
}

} // namespace dravolin
