// The frame's pixel records, groups, automatic OutLine and sensitivity, over the engine.

#include "app/BusyCursor.h"
#include "app/DravolinMainForm.h"
#include "io/HugePages.h"
#include "segment/AutoOutLine.h"
#include "segment/JoinThreshold.h"
#include "segment/OutLineRendering.h"
#include "segment/PixelRecords.h"
#include "segment/SpeckRemoval.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

#include <stdexcept>

namespace dravolin {

namespace {

// The text of an integer as the box shows it, or the conversion error the user sees.
int StrToInt(const QString& text) {
    bool ok = false;
    // toInt clears ok for an empty text, for stray letters and for a number outside the range of
    // int, so all three end in the exception.
    const int value = text.toInt(&ok);
    if (!ok) {
        throw std::runtime_error(
            QObject::tr("'%1' is not a valid integer value").arg(text).toStdString());
    }
    return value;
}

} // namespace

void TApplicationFrame::AllocatePixels() {
    FreePixels();
    if (!colorImage) {
        return;
    }
    // Widening the width before multiplying keeps the product out of int: 50,000 × 50,000 is 2.5
    // billion, above int's 2,147,483,647.
    const std::size_t count = static_cast<std::size_t>(colorImage->Width()) * colorImage->Height();
    // The order matters: reserve fixes the address without writing records, the advice is given
    // for that still unwritten range, and resize then fills it in place with default records (no
    // group, esAuto).
    richPixels.reserve(count);
    AdviseHugePages(richPixels.data(), count * sizeof(RichPixel));
    richPixels.resize(count);
}

void TApplicationFrame::CopyImageToPixels() {
    if (colorImage && !richPixels.empty()) {
        // The qualifier is needed here and in the methods below: inside the class the plain name
        // finds the member, which hides the namespace function.
        dravolin::CopyImageToPixels(*colorImage, richPixels);
    }
    ResetPixGroups();
    // Runs after the copy because it measures the colours now in the records.
    MeasureMaxColorDistance();
}

void TApplicationFrame::CopyPixelsToImage() {
    if (colorImage && !richPixels.empty()) {
        dravolin::CopyPixelsToImage(richPixels, *colorImage);
    }
}

void TApplicationFrame::ResetPixGroups() {
    pixGroupCount = 0;
    // -1 stands for no growth; ComputeAutoOutLine replaces it with the threshold it used.
    groupsGrownAt_ = -1;
    if (colorImage && !richPixels.empty()) {
        ResetGroups(richPixels);
    }
}

void TApplicationFrame::FreePixels() {
    richPixels = {};
    pixGroupCount = 0;
}

void TApplicationFrame::ResetEditStates() {
    if (!colorImage) {
        ShowNotice(tr("Please load a color image first"));
        return;
    }
    dravolin::ResetEditStates(richPixels);
}

void TApplicationFrame::MeasureMaxColorDistance() {
    if (!colorImage) {
        ShowNotice(tr("Please load a color image first"));
        return;
    }
    const int largest =
        dravolin::MeasureMaxColorDistance(richPixels, colorImage->Width(), colorImage->Height());
    // A result of 0 leaves the previous maximum in place, and ComputeJoinThreshold goes on scaling
    // by that.
    if (largest > 0) {
        maxColorDistance = largest;
    }
}

void TApplicationFrame::ComputeAutoOutLine() {
    if (!colorImage) {
        ShowNotice(tr("Please load a color image first"));
        return;
    }
    // From about eight million pixels a growth takes longer than a tenth of a second.
    constexpr int64_t kBusyPixels = 8'000'000;
    // The product is taken in 64 bits. A 4000 × 2000 image gives exactly 8,000,000 and so counts
    // as busy; the object lives until the method returns, which covers the whole growth.
    const BusyCursor busy(int64_t{colorImage->Width()} * colorImage->Height() >= kBusyPixels);
    pixGroupCount = dravolin::ComputeAutoOutLine(richPixels, colorImage->Width(), colorImage->Height(),
                                                 joinThreshold, outLineImage, smallestPiece_);
    groupsGrownAt_ = joinThreshold;
    ++growths_;
}

int TApplicationFrame::ComputeJoinThreshold() const {
    return dravolin::ComputeJoinThreshold(sensitivity, maxColorDistance);
}

// Clamps the value, shows it and derives the threshold from it. The box's change handler calls
// back into this method, but by then the text equals the number, so the nesting stops there. With
// "007" typed, the text becomes "7" and the nested call finds nothing to rewrite.
void TApplicationFrame::SetSensitivity(int value) {
    sensitivity = ClampSensitivity(value);
    const QString text = QString::number(sensitivity);
    if (SensitivityEdit->text() != text) {
        SensitivityEdit->setText(text); // runs SensitivityEditChange at once
        RaiseHandlerFailure();
    }
    // Set after the text, so a nested SensitivityEditChange still reads the old threshold as its
    // previous one. It is computed even for an unchanged sensitivity, since maxColorDistance may
    // have changed.
    joinThreshold = ComputeJoinThreshold();
}

void TApplicationFrame::MakeWhiteBitmap(BitmapSlot& slot, int width, int height) {
    dravolin::MakeWhiteBitmap(slot, width, height);
}

void TApplicationFrame::ResetOutLineImage() {
    if (!imageLoaded) {
        return;
    }
    const BitmapSlot& sized = colorImage ? colorImage : outLineImage;
    if (sized) {
        // The sizes are passed by value, so they are read before the slot is refilled, even when
        // sized is outLineImage itself.
        MakeWhiteBitmap(outLineImage, sized->Width(), sized->Height());
    }
}

// Draws from the groups already in the records without growing them again; specks can be removed
// only once the lines are drawn.
void TApplicationFrame::DrawOutLine() {
    if (outLineImage && colorImage) {
        dravolin::DrawOutLine(richPixels, *outLineImage, &ThreadPool::Shared());
        RemoveSpecks(richPixels, *outLineImage, smallestPiece_);
    }
}

void TApplicationFrame::SetSmallestPiece(int pixels) {
    if (pixels == smallestPiece_ || !outLineImage) {
        smallestPiece_ = pixels;
        return;
    }
    smallestPiece_ = pixels;
    // Drawn anew from the groups and edits: pieces removed at a larger size come back.
    outLineImage->FillWhite();
    DrawOutLine();
    RedrawView();
}

void TApplicationFrame::EditMoreAutoOutLineExecute(QObject*) {
    RecordStep(tr("Sensitivity"), [this] {
        // Must come first: ComputeAutoOutLine grows with the joinThreshold set here.
        SetSensitivity(sensitivity + 1);
        ComputeAutoOutLine();
    });
    RedrawView();
}

void TApplicationFrame::EditLessAutoOutLineExecute(QObject*) {
    RecordStep(tr("Sensitivity"), [this] {
        SetSensitivity(sensitivity - 1);
        ComputeAutoOutLine();
    });
    RedrawView();
}

void TApplicationFrame::SensitivityEditChange(QObject*) {
    const int previousThreshold = joinThreshold;
    const QString text = SensitivityEdit->text();
    // An emptied box keeps the current sensitivity, so the user can clear it and type a new
    // number.
    if (text.isEmpty()) {
        return;
    }
    int value = 0;
    for (const QChar c : text) {
        // Other characters are skipped, not refused: "4x2" gives 4, then 4 × 10 + 2 = 42, and "-5"
        // gives 5. SetSensitivity then rewrites the box with the clamped number.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            value = value * 10 + (c.unicode() - '0');
        }
    }
    RecordStep(tr("Sensitivity"), [&] {
        SetSensitivity(value);
        if (colorImage && joinThreshold != previousThreshold) {
            ComputeAutoOutLine();
            RedrawView();
        }
    });
}

void TApplicationFrame::SensitivityEditEnter(QObject*) {
    const int previousThreshold = joinThreshold;
    // Stricter than SensitivityEditChange: an empty box throws here, before RecordStep is reached,
    // so sensitivity and OutLine stay as they were.
    const int value = StrToInt(SensitivityEdit->text());
    RecordStep(tr("Sensitivity"), [&] {
        SetSensitivity(value);
        if (colorImage && joinThreshold != previousThreshold) {
            ComputeAutoOutLine();
            RedrawView();
        }
    });
}

void TApplicationFrame::SensitivityEditExit(QObject* Sender) {
    SensitivityEditEnter(Sender);
}

bool TApplicationFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SensitivityEdit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Focus that moves only because a window (an error box, say) or a menu came or went, or
        // because the keyboard went to the menu bar (Alt, F10), is not the user entering or
        // leaving the box; answering it would show the same error again.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason) {
            const bool entered = event->type() == QEvent::FocusIn;
            // The handlers can throw through StrToInt, and Qt does not support exceptions passing
            // through its event delivery, so they are run through RunHandler.
            RunHandler([this, entered] {
                if (entered) {
                    SensitivityEditEnter(SensitivityEdit);
                } else {
                    SensitivityEditExit(SensitivityEdit);
                }
            });
        }
    }
    // The event is passed on whether or not a handler ran, so the box still receives its own focus
    // change.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace dravolin
