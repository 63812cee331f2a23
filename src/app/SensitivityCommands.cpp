// The sensitivity box and commands, and Remove Specks' setting, over the document.

#include "app/BusyCursor.h"
#include "app/MainWindow.h"

#include <QEvent>
#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <stdexcept>

namespace dravolin {

namespace {

// The text of an integer as the box shows it, or the conversion error the user sees.
int StrToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        throw std::runtime_error(
            QObject::tr("'%1' is not a valid integer value").arg(text).toStdString());
    }
    return value;
}

} // namespace

bool TApplicationFrame::IsHistoryKey(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    for (const QAction* action : {EditUndo, EditRedo}) {
        if (action->shortcuts().contains(pressed)) {
            return true;
        }
    }
    return false;
}

void TApplicationFrame::ComputeAutoOutLine() {
    const BusyCursor busy(GrowthTakesLong(document_));
    if (!document_.ComputeAutoOutLine()) {
        NoticeNoPicture();
    }
}

void TApplicationFrame::SetSensitivity(int value) {
    const BusyCursor busy(GrowthTakesLong(document_));
    const bool grown = document_.ApplySensitivity(value);
    ShowSensitivity();
    if (grown) {
        RedrawView();
    }
}

void TApplicationFrame::SetSmallestPiece(int pixels) {
    if (document_.SetSmallestPiece(pixels)) {
        RedrawView();
    }
}

void TApplicationFrame::EditMoreAutoOutLineExecute(QObject*) {
    RecordStep(tr("Sensitivity"), [this] {
        document_.SetSensitivity(document_.sensitivity() + 1);
        ShowSensitivity();
        ComputeAutoOutLine(); // grown even when the value stays at 100
    });
    RedrawView();
}

void TApplicationFrame::EditLessAutoOutLineExecute(QObject*) {
    RecordStep(tr("Sensitivity"), [this] {
        document_.SetSensitivity(document_.sensitivity() - 1);
        ShowSensitivity();
        ComputeAutoOutLine();
    });
    RedrawView();
}

void TApplicationFrame::SensitivityEditChange(QObject*) {
    const QString text = SensitivityEdit->text();
    if (text.isEmpty()) {
        return;
    }
    int value = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            value = value * 10 + (c.unicode() - '0');
        }
    }
    RecordStep(tr("Sensitivity"), [&] { SetSensitivity(value); });
}

void TApplicationFrame::SensitivityEditEnter(QObject*) {
    const int value = StrToInt(SensitivityEdit->text());
    RecordStep(tr("Sensitivity"), [&] { SetSensitivity(value); });
}

void TApplicationFrame::SensitivityEditExit(QObject* Sender) {
    SensitivityEditEnter(Sender);
}

bool TApplicationFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SensitivityEdit && event->type() == QEvent::ShortcutOverride &&
        IsHistoryKey(*static_cast<QKeyEvent*>(event))) {
        // Typing applies at once, so the box's own text undo serves nobody: the document's
        // Undo and Redo keys reach the document from the box too.
        return true;
    }
    if (watched == SensitivityEdit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Focus that moves only because a window (an error box, say) or a menu came or went, or
        // because the keyboard went to the menu bar (Alt, F10), is not the user entering or
        // leaving the box; answering it would show the same error again.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason) {
            const bool entered = event->type() == QEvent::FocusIn;
            RunHandler([this, entered] {
                if (entered) {
                    SensitivityEditEnter(SensitivityEdit);
                } else {
                    SensitivityEditExit(SensitivityEdit);
                }
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace dravolin
