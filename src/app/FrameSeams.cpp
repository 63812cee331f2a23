#include "app/FrameSeams.h"

#include "app/DravolinApplication.h"

#include <QApplication>
#include <QFileDialog>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>

#include <stdexcept>

namespace dravolin {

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
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

QString DesktopSeams::AskFileName(QFileDialog& dialog) {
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
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter().isNull()
                                                  ? QPrinterInfo::printerInfo(QPrinterInfo::availablePrinterNames().constFirst())
                                                  : QPrinterInfo::defaultPrinter(),
                                              QPrinter::HighResolution);
    }
    return *printer_;
}

void DesktopSeams::OpenUrl(const QUrl& address) { QDesktopServices::openUrl(address); }

} // namespace dravolin
