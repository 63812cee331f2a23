/*
 * Puts the frame's questions to the user through Qt dialogs and hands back plain values. Dialogs
 * run modally: a call returns once the user has answered, and a dismissed file or specks dialog
 * gives an empty value. The specks dialog is built here, while the later ones are forwarded to
 * functions of their own. Only the printer is kept between calls.
 */
#include "app/FrameSeams.h"

#include "app/DravolinApplication.h"
#include "app/ExportDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>

#include <stdexcept>

namespace dravolin {

// Defined here because the header only forward-declares QPrinter, and a unique_ptr needs the
// complete type to delete it.
DesktopSeams::DesktopSeams() = default;
DesktopSeams::~DesktopSeams() = default;

FrameSeams::Answer DesktopSeams::ShowMessage(QWidget* parent, const QString& text,
                                             const QString& caption, Buttons buttons, Icon icon) {
    QMessageBox box(parent);
    box.setWindowTitle(caption.isEmpty() ? kApplicationTitle : caption);
    box.setText(text);
    box.setIcon(icon == Icon::Error         ? QMessageBox::Critical
                : icon == Icon::Information ? QMessageBox::Information
                                            : QMessageBox::NoIcon);
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Anything other than Yes counts as No, so dismissing the box declines.
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    if (buttons == Buttons::YesNoCancel) {
        // Escape and the close box mean Cancel: only a clear No lets anything go.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        const int answer = box.exec();
        return answer == QMessageBox::Yes ? Answer::Yes
               : answer == QMessageBox::No ? Answer::No
                                           : Answer::Cancel;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

QString DesktopSeams::AskFileName(QFileDialog& dialog) {
    // The result is tested first because a dialog can list a selected file even after Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

QPrinter& DesktopSeams::Printer() {
    // Without an installed printer Qt would quietly print into a PDF file somewhere; say so instead.
    if (QPrinterInfo::defaultPrinter().isNull() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        throw std::runtime_error(QObject::tr("No printer is installed").toStdString());
    }
    // Made once and kept, so settings a caller changes through the reference are still there next
    // time. The check above runs on each call regardless.
    if (!printer_) {
        // Without a default, the first listed printer is used; the check above has already thrown
        // for an empty list.
        printer_ = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter().isNull()
                                                  ? QPrinterInfo::printerInfo(QPrinterInfo::availablePrinterNames().constFirst())
                                                  : QPrinterInfo::defaultPrinter(),
                                              QPrinter::HighResolution);
    }
    return *printer_;
}

void DesktopSeams::OpenUrl(const QUrl& address) { QDesktopServices::openUrl(address); }

std::optional<int> DesktopSeams::AskSmallestPiece(QWidget* parent, int current,
                                                   const std::function<void(int)>& preview) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("RemoveSpecksDialog"));
    dialog.setWindowTitle(QObject::tr("Remove Specks"));
    auto* label = new QLabel(QObject::tr("Remove line pieces smaller than N pixels (0 = off):"));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setAccessibleName(QObject::tr("Smallest line piece kept"));
    auto* number = new QSpinBox;
    number->setAccessibleName(QObject::tr("Smallest line piece kept"));
    number->setSuffix(QObject::tr(" pixels"));
    // Ranges go before values, since setValue clamps to the range in force: with Qt's default of 0
    // to 99, a `current` of 150 would start at 99.
    slider->setRange(0, 200);
    number->setRange(0, 10000);
    slider->setValue(current);
    number->setValue(current);
    label->setBuddy(number);
    // The two controls drive each other without looping, because setValue emits only on a change:
    // dragging to 40 sets the number to 40, which finds the slider already there. Connecting after
    // the starting values are set keeps `preview` from being called for them.
    QObject::connect(slider, &QSlider::valueChanged, number, &QSpinBox::setValue);
    QObject::connect(number, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    // The slider reaches `preview` through the number, so one connection serves both. The captured
    // reference outlives the dialog's event loop.
    QObject::connect(number, &QSpinBox::valueChanged, &dialog, [&preview](int pixels) { preview(pixels); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(number);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        // Values already sent to `preview` are not taken back here; undoing them on Cancel is the
        // caller's part.
        return std::nullopt;
    }
    return number->value();
}

std::optional<ExportChoice> DesktopSeams::AskExportChoice(QWidget* parent, const ExportChoice& current,
                                                         const QString& paper) {
    return RunExportDialog(parent, current, paper);
}

std::optional<PaintChoice> DesktopSeams::AskPaintColours(QWidget* parent, const PaintChoice& current,
                                                         const PreviewPaints& preview) {
    return RunPaintByNumberDialog(parent, current, preview);
}

std::optional<SimplifyChoice> DesktopSeams::AskSimplification(QWidget* parent, const SimplifyChoice& current,
                                                              const PreviewSimplify& preview) {
    return RunSimplifyDialog(parent, current, preview);
}

std::optional<Preferences> DesktopSeams::AskPreferences(QWidget* parent, const Preferences& current) {
    return RunPreferencesDialog(parent, current);
}

// The caller passes the printer in, so a preview does not depend on Printer(), which throws when
// none is installed.
void DesktopSeams::ShowPrintPreview(QWidget* parent, QPrinter& printer, PrintOptions& options,
                                    const PaintPages& paint) {
    RunPrintPreview(parent, printer, options, paint);
}

} // namespace dravolin
