#include "document/History.h"

#include "document/ScopedCount.h"

#include <QSignalBlocker>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace dravolin {

namespace {

// One step on the stack. The change itself has already happened when the step is pushed, so the
// first redo does nothing.
class StepCommand : public QUndoCommand {
  public:
    StepCommand(Document& document, const QString& name, std::shared_ptr<const DocumentStep> step)
        : QUndoCommand(name), document_(document), step_(std::move(step)) {}

    void undo() override { document_.ApplyStep(*step_, true); }
    void redo() override {
        if (std::exchange(applied_, false)) {
            return;
        }
        document_.ApplyStep(*step_, false);
    }
    const std::shared_ptr<const DocumentStep>& Step() const { return step_; }

  private:
    Document& document_;
    std::shared_ptr<const DocumentStep> step_;
    bool applied_ = true;
};

} // namespace

History::History(Document& document, QObject* parent)
    : QObject(parent), document_(document), stack_(new QUndoStack(this)) {
    connect(stack_, &QUndoStack::indexChanged, this, &History::UpdateEditedMark);
    connect(stack_, &QUndoStack::cleanChanged, this, &History::UpdateEditedMark);
}

const DocumentStep& History::StepAt(int index) const {
    return *static_cast<const StepCommand*>(stack_->command(index))->Step();
}

void History::Record(const QString& name, const std::function<void()>& change) {
    EndStroke(); // a change in the middle of a stroke: the stroke so far is a step of its own
    if (recording_ > 0 || !document_.HasPicture() || !document_.outLineImage()) {
        change();
        return;
    }
    const ScopedCount nesting(recording_);
    DocumentStep step;
    step.sensitivityBefore = document_.sensitivity();
    step.thresholdBefore = document_.joinThreshold();
    step.settingsBefore = document_.settings();
    PixelSnapshot& before = snapshot_;
    GroupState groupsBefore;
    bool changing = false;
    // A change that cannot be recorded fails as a whole, so nothing happens that undo misses.
    try {
        TakePixelSnapshot(document_.richPixels(), *document_.outLineImage(), before);
        groupsBefore = document_.CurrentGroups();
        const std::size_t growthsBefore = document_.Growths();
        changing = true;
        change();
        if (ReplacedSince(before)) {
            return;
        }
        RecordChangedPixels(before, document_.richPixels(), *document_.outLineImage(), step);
        if (document_.Growths() != growthsBefore) {
            GroupState groupsAfter = document_.CurrentGroups();
            if (!SameGrowth(groupsBefore, groupsAfter)) {
                step.groupsAfter = std::move(groupsAfter);
            }
        }
    } catch (...) {
        if (changing && !ReplacedSince(before)) {
            document_.RestorePixels(before);
            document_.RestoreGroupsAfterFailure(groupsBefore);
            document_.RestoreSettings(step, true);
        }
        throw;
    }
    if (step.groupsAfter) {
        step.groupsBefore = std::move(groupsBefore);
    }
    step.sensitivityAfter = document_.sensitivity();
    step.thresholdAfter = document_.joinThreshold();
    step.settingsAfter = document_.settings();
    if (!step.IsEmpty()) {
        Push(name, std::move(step));
    }
}

bool History::ReplacedSince(const PixelSnapshot& before) const {
    return !document_.outLineImage() || document_.richPixels().size() != before.states.size();
}

void History::BeginStroke() {
    EndStroke(); // a release never seen: what that stroke painted is still a step
    if (document_.HasPicture()) {
        const Bitmap& outLine = document_.EnsureOutLineImage();
        stroke_.Begin(outLine.Width(), outLine.Height());
    }
}

bool History::Brush(int32_t x, int32_t y, int32_t radius, EditState state, OverLines overLines) {
    if (!document_.HasPicture()) {
        return false;
    }
    if (!stroke_.Recording()) {
        BeginStroke(); // the rest of a stroke that a change cut in two
    }
    const Bitmap& outLine = document_.EnsureOutLineImage();
    const ImageRect square = document_.BrushSquareAt(x, y, radius);
    if (!square.IsEmpty()) {
        stroke_.Touch(document_.richPixels(), outLine, square.left, square.top, square.right,
                      square.bottom);
    }
    document_.PaintBrush(square, state, overLines);
    return true;
}

void History::EndStroke() {
    if (!stroke_.Recording() || !document_.outLineImage()) {
        return;
    }
    DocumentStep step = stroke_.Finish(document_.richPixels(), *document_.outLineImage());
    step.sensitivityBefore = step.sensitivityAfter = document_.sensitivity();
    step.thresholdBefore = step.thresholdAfter = document_.joinThreshold();
    step.settingsBefore = step.settingsAfter = document_.settings();
    if (!step.IsEmpty()) {
        Push(tr("Brush Stroke"), std::move(step));
    }
}

void History::Undo() {
    EndStroke();
    stack_->undo();
}

void History::Redo() {
    EndStroke();
    stack_->redo();
}

void History::Push(const QString& name, DocumentStep step) {
    stack_->push(new StepCommand(document_, name, std::make_shared<const DocumentStep>(std::move(step))));
    KeepBounded();
}

void History::Reset() {
    stack_->clear();
    stroke_ = StrokeRecorder();
    snapshot_ = PixelSnapshot(); // sized for the document that was
    UpdateEditedMark();
}

void History::MarkSaved() {
    stack_->setClean();
    UpdateEditedMark();
}

void History::UpdateEditedMark() {
    // Edited when a step lies between the state last saved or opened and this one: every step
    // changes what a save writes. With the saved state gone from the history, any step marks.
    const int clean = stack_->cleanIndex();
    const int index = stack_->index();
    document_.SetOutLineEdited(clean < 0 ? document_.outLineEdited() || index > 0 : clean != index);
    emit EditedMarkChanged();
}

std::size_t History::Bytes() const {
    std::size_t bytes = 0;
    for (int i = 0; i < stack_->count(); ++i) {
        bytes += StepAt(i).Bytes();
    }
    return bytes;
}

void History::KeepBounded() {
    std::size_t bytes = 0;
    int keepFrom = stack_->count();
    for (int i = stack_->count() - 1; i >= 0; --i) {
        bytes += StepAt(i).Bytes();
        if (bytes > limitBytes_ && i < stack_->count() - 1) {
            break;
        }
        keepFrom = i;
    }
    if (keepFrom == 0) {
        return;
    }
    // Qt's stack cannot drop its oldest commands: it is filled again with the newer ones.
    std::vector<std::pair<QString, std::shared_ptr<const DocumentStep>>> kept;
    for (int i = keepFrom; i < stack_->count(); ++i) {
        const auto* command = static_cast<const StepCommand*>(stack_->command(i));
        kept.emplace_back(command->text(), command->Step());
    }
    const int clean = stack_->cleanIndex();
    const QSignalBlocker quiet(stack_);
    stack_->clear();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (static_cast<int>(i) + keepFrom == clean) {
            stack_->setClean();
        }
        stack_->push(new StepCommand(document_, kept[i].first, kept[i].second));
    }
    if (clean == keepFrom + static_cast<int>(kept.size())) {
        stack_->setClean();
    } else if (clean < keepFrom) {
        stack_->resetClean(); // the saved state is no longer in the history
    }
}

} // namespace dravolin
