// The frame's output commands: printing the OutLine and exporting it as a Windows bitmap.

#include "app/DravolinMainForm.h"
#include "io/BmpWriter.h"
#include "io/PrintGeometry.h"

#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dravolin {

void TApplicationFrame::FilePrintOutLineExecute(QObject*) {
    if (!outLineImage) {
        return;
    }
    // The document name is set before painting begins, since begin() starts the print job.
    QPrinter& printer = seams_->Printer();
    printer.setDocName(tr("Dravolin! OutLine"));
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error(tr("The printer cannot start printing").toStdString());
    }
    PrintOutLineImage(painter, printer);
    painter.end();
}

void TApplicationFrame::PrintOutLineImage(QPainter& painter, QPrinter& printer) {
    if (!outLineImage) {
        return;
    }
    // Device pixels at the printer's own resolution, the unit in which PlaceOnPage's result is
    // drawn below.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    if (page.width() < 1 || page.height() < 1) {
        ShowFailure(tr("Bad printer info"));
        return;
    }
    const PrintPlacement placement =
        PlaceOnPage(page.width(), page.height(), outLineImage->Width(), outLineImage->Height());
    // Declared outside the branch because the QImage below uses the bitmap's memory without
    // copying it: the turned copy has to live until drawImage is done.
    BitmapSlot turned;
    if (placement.turned) {
        turned = TurnCounterClockwise(*outLineImage);
    }
    const Bitmap& source = turned ? *turned : *outLineImage;
    // The stride is passed because a row may be longer than three bytes per pixel; the image would
    // shear without it.
    const QImage image(source.ScanLine(0), source.Width(), source.Height(),
                       static_cast<qsizetype>(source.Stride()), QImage::Format_BGR888);
    // The painter's origin is the printable area's top-left corner.
    painter.drawImage(QRect(placement.left, placement.top, placement.width, placement.height), image);
}

void TApplicationFrame::FileSaveBMPExecute(QObject*) {
    const QString path = AskFileName(*FileSaveOutLineAsBMPDialog);
    if (path.isEmpty()) {
        return;
    }
    // Set before writing, as WriteOutLineBMP takes its target from this field. A failed write
    // leaves the new name in place.
    bmpFileName = path;
    WriteOutLineBMP();
}

void TApplicationFrame::WriteOutLineBMP() {
    // Without an OutLine the user gets a notice and the method returns normally; a write that
    // fails throws instead.
    if (!imageLoaded || !outLineImage) {
        ShowNotice(tr("No OutLine to save!"));
        return;
    }
    // Written beside the target and renamed into place: a failed export leaves no partial file.
    if (WriteBmpFile(bmpFileName.toStdString(), *outLineImage) != AtomicWriteResult::Written) {
        throw std::runtime_error(tr("Cannot write the OutLine to \"%1\": %2")
                                     .arg(bmpFileName, QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    }
}

} // namespace dravolin
