#pragma once

#include "document/Document.h"
#include "edit/DocumentStep.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>

class QUndoStack;

namespace dravolin {

// The undo history of one Document, beside it: each step holds the pixels a change touched (and
// the groups and settings on both sides), on one QUndoStack whose clean state drives the
// document's edited mark. The steps together hold at most a memory bound; the oldest go first.
class History : public QObject {
    Q_OBJECT

  public:
    explicit History(Document& document, QObject* parent = nullptr);

    // For the Undo and Redo actions to follow (texts, enabled).
    QUndoStack& Stack() const { return *stack_; }

    // Runs a change that may touch any pixel (AutoCleanUp, a regrowth …) and keeps what it
    // changed as one undo step; a change run inside another is part of the outer step. A change
    // that fails puts the document back as it was (pixels, groups and settings) and throws on.
    void Record(const QString& name, const std::function<void()>& change);

    // A brush stroke, press to release, is one step. A change, an undo or a redo while a stroke
    // runs ends it first: what it painted so far is a step, and the brush goes on in a new one.
    void BeginStroke();
    bool StrokeRunning() const { return stroke_.Recording(); }
    // Paints the brush's square around image point (x, y); false without a picture.
    bool Brush(int32_t x, int32_t y, int32_t radius, EditState state,
               OverLines overLines = OverLines::Follow);
    void EndStroke();

    // The document's sides of the previous or next step; when its groups cannot be grown for
    // lack of memory, document and history stay where they were and bad_alloc is thrown.
    void Undo();
    void Redo();

    void Reset();     // a new document starts a new history, unedited
    void MarkSaved(); // the document now equals its file

    std::size_t Bytes() const; // what the steps hold
    void SetLimitBytes(std::size_t bytes) { limitBytes_ = bytes; }

  signals:
    // The document's edited mark may have changed.
    void EditedMarkChanged();

  private:
    void Push(const QString& name, DocumentStep step);
    void KeepBounded();
    void UpdateEditedMark();
    bool ReplacedSince(const PixelSnapshot& before) const;
    const DocumentStep& StepAt(int index) const;

    Document& document_;
    QUndoStack* stack_;
    StrokeRecorder stroke_;
    PixelSnapshot snapshot_; // Record's view of the pixels before a change, reused
    int recording_ = 0;      // Record calls on the stack
    std::size_t limitBytes_ = std::size_t{256} << 20;
};

} // namespace dravolin
