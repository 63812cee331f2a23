// The frame's output commands: printing the OutLine, and exporting it as a Windows bitmap or as
// PNG, SVG or PDF.

#include "app/MainWindow.h"
#include "app/BitmapImage.h"
#include "app/DravolinApplication.h"
#include "app/SheetPrinting.h"
#include "io/AtomicFile.h"
#include "io/BmpWriter.h"
#include "io/LineWeight.h"
#include "io/PosterGeometry.h"
#include "io/PrintGeometry.h"
#include "io/QtFileNames.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace dravolin {

// Prints straight away with default PrintOptions, so the choices kept for the preview in
// printOptions_ play no part. Printer() can throw std::runtime_error, as the handlers in
// PreviewPrinter and ExportPageLayout show. Here that error, like the one PrintPages throws, goes
// on to the caller.
void TApplicationFrame::FilePrintOutLineExecute(QObject*) {
    if (!document_.outLineImage()) {
        return;
    }
    QPrinter& printer = seams_->Printer();
    printer.setDocName(tr("Dravolin! OutLine"));
    PrintPages(printer, PrintOptions{}); // one page, the lines as traced
}

void TApplicationFrame::FilePrintPreviewExecute(QObject*) {
    if (!document_.outLineImage()) {
        return;
    }
    QPrinter& printer = PreviewPrinter();
    printer.setDocName(tr("Dravolin! OutLine"));
    // The callback draws on the printer and with the options it is handed, not on the ones above,
    // so changes made in the preview reach PrintPages. It captures the frame, which must outlive
    // the preview.
    seams_->ShowPrintPreview(this, printer, printOptions_,
                             [this](QPrinter& target, const PrintOptions& options) {
                                 // Asked for by the preview's own widgets: a failure is shown here.
                                 try {
                                     PrintPages(target, options);
                                 } catch (const std::exception& error) {
                                     DravolinApplication::ShowException(error);
                                 }
                             });
}

// Returns a reference, so the fallback printer lives in pdfPrinter_ and not in a local. It is
// built on first need and then reused, with the page layout it got at that time.
QPrinter& TApplicationFrame::PreviewPrinter() {
    try {
        return seams_->Printer();
    } catch (const std::runtime_error&) {
        // No printer: the preview still shows the pages, and its print dialog can save a PDF.
        if (!pdfPrinter_) {
            pdfPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            pdfPrinter_->setOutputFormat(QPrinter::PdfFormat);
            // ExportPageLayout asks for the printer again and, when that throws too, gives Letter
            // or A4 with 10 mm margins.
            pdfPrinter_->setPageLayout(ExportPageLayout());
        }
        return *pdfPrinter_;
    }
}

namespace {

// A registration cross centred on (x, y), and a sheet's "row, column" beside the first one.
void DrawRegistrationCross(QPainter& painter, int x, int y, int arm) {
    painter.drawLine(x - arm, y, x + arm, y);
    painter.drawLine(x, y - arm, x, y + arm);
}

} // namespace

// Lays the OutLine out over one sheet or a poster of rows × columns, prepares one bitmap
// (thickened, then turned if that fits the paper better) and draws it once per sheet, shifted.
// Throws when the printer cannot start; an empty printable area is reported and ends the job.
void TApplicationFrame::PrintPages(QPrinter& printer, const PrintOptions& options) {
    if (!document_.outLineImage()) {
        return;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error(tr("The printer cannot start printing").toStdString());
    }
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    if (page.width() < 1 || page.height() < 1) {
        ShowFailure(tr("Bad printer info"));
        return;
    }
    // Dots per inch to dots per millimetre: at 600 dpi, 600 / 25.4 is about 23.6. The lengths
    // below that are given in millimetres are multiplied by this.
    const double pixelsPerMm = printer.resolution() / 25.4;
    const bool poster = options.rows * options.columns > 1;
    const int overlap = poster ? static_cast<int>(kPosterOverlapMm * pixelsPerMm) : 0;
    // With a paint-by-number sheet chosen, its pages: the borders with the numbers, then the legend.
    const PaintSheet* paintSheet = poster ? nullptr : document_.Sheet();
    const Bitmap& outLine =
        paintSheet ? SheetBorders(*paintSheet, document_.richPixels()) : *document_.outLineImage();
    const PosterLayout layout = LayOutPoster(page.width(), page.height(), options.rows, options.columns,
                                             overlap, outLine.Width(), outLine.Height());
    const PrintPlacement& placement = layout.placement;
    // Thickened before turning and scaling, by what one OutLine pixel measures on paper.
    const int across = placement.turned ? outLine.Height() : outLine.Width();
    const double pixelMm = placement.width / pixelsPerMm / across;
    const int radius = ThickeningRadius(options.lineWeightMm, pixelMm);
    // These slots own the changed bitmaps that weighted and source refer to, so they have to stay
    // in scope until the last sheet is drawn. An empty slot means that step was not needed and the
    // bitmap before it is used.
    BitmapSlot thick, turned;
    if (radius > 0) {
        thick = ThickenLines(outLine, radius);
    }
    const Bitmap& weighted = thick ? *thick : outLine;
    if (placement.turned) {
        turned = TurnCounterClockwise(weighted);
    }
    const Bitmap& source = turned ? *turned : weighted;
    const QImage image = ImageOf(source);
    const int arm = static_cast<int>(4 * pixelsPerMm);
    painter.setPen(QPen(Qt::black, 0.25 * pixelsPerMm));
    for (const PosterSheet& sheet : layout.sheets) {
        // The painter starts on a first page already, so a new one is asked for only before the
        // later sheets. The loop variable is a reference, which makes comparing addresses valid.
        if (&sheet != &layout.sheets.front()) {
            printer.newPage();
        }
        painter.save();
        painter.setClipRect(0, 0, page.width(), page.height());
        // Each sheet is a window on the whole poster: with sheet.left at 4000, the poster's dot
        // 4100 lands at 100 on this page. The clip cuts off what belongs to the neighbours.
        painter.translate(-sheet.left, -sheet.top); // the painter's origin: the printable area's corner
        painter.drawImage(QRect(placement.left, placement.top, placement.width, placement.height), image);
        if (paintSheet) {
            DrawSheetNumbers(painter, *paintSheet, placement, pixelsPerMm);
        }
        // Drops the shift and the clip, so the crosses below are placed in page coordinates and
        // the next sheet's shift does not add to this one.
        painter.restore();
        if (poster) {
            const int inset = layout.markInset;
            for (const int x : {inset, page.width() - inset}) {
                for (const int y : {inset, page.height() - inset}) {
                    DrawRegistrationCross(painter, x, y, arm);
                }
            }
            // Starts one and a half arms to the right of the top left cross, past the end of its
            // line. Rows and columns count from 0, so row 0, column 1 is printed as "1, 2".
            painter.drawText(QPoint(inset + arm * 3 / 2, inset + arm),
                             tr("%1, %2").arg(sheet.row + 1).arg(sheet.column + 1));
        }
    }
    // The legend gets a page of its own after the picture. A poster has no legend, as paintSheet
    // is null there.
    if (paintSheet) {
        printer.newPage();
        DrawLegendPage(painter, *paintSheet, page, pixelsPerMm);
    }
    painter.end();
}

void TApplicationFrame::FileSaveBMPExecute(QObject*) {
    const QString path = AskFileName(*FileSaveOutLineAsBMPDialog);
    if (path.isEmpty()) {
        return;
    }
    // WriteOutLineBMP takes its target from this field, so it must be set first. A cancelled
    // dialog leaves the earlier name in place.
    bmpFileName = path;
    WriteOutLineBMP();
}

void TApplicationFrame::WriteOutLineBMP() {
    if (!document_.HasPicture() || !document_.outLineImage()) {
        ShowNotice(tr("No OutLine to save!"));
        return;
    }
    const Bitmap& outLine = *document_.outLineImage();
    WriteOutLineInBackground(bmpFileName, [&outLine](std::FILE* file) { return WriteBmp(file, outLine); });
}

// Runs the writer on a worker and turns a failed result into an exception on the calling thread.
// The callers' lambdas hold references to the document's bitmaps, which must stay unchanged and
// alive until the job is done.
void TApplicationFrame::WriteOutLineInBackground(const QString& path,
                                                 const std::function<bool(std::FILE*)>& write) {
    // Written beside the target and renamed into place: a failed export leaves no partial file.
    AtomicWriteResult result = AtomicWriteResult::WriteFailed;
    // errno is kept per thread, so the worker copies its value out right after the write. Read on
    // the calling thread, it would describe some other call.
    int error = 0;
    RunInBackground(SavingLabel(path), [&](Progress&) {
        result = WriteFileAtomically(PathFromQString(path), write);
        error = errno; // the worker's own
    });
    if (result != AtomicWriteResult::Written) {
        throw std::runtime_error(tr("Cannot write the OutLine to \"%1\": %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                                     .toStdString());
    }
}

namespace {

// The switch has no default, so a compiler can warn when a format is added without a filter. The
// empty string is for a value outside the enumeration.
QString FilterOf(ExportFormat format) {
    switch (format) {
    case ExportFormat::Png:
        return QStringLiteral("PNG (*.png)");
    case ExportFormat::Svg:
        return QStringLiteral("SVG (*.svg)");
    case ExportFormat::Pdf:
        return QStringLiteral("PDF (*.pdf)");
    }
    return {};
}

} // namespace

// The whole sheet's size, margins included, followed by the margins as left, top, right, bottom,
// all in millimetres.
Paper TApplicationFrame::PaperOf(const QPageLayout& layout) {
    const QRectF sheet = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    return {sheet.width(), sheet.height(), margins.left(), margins.top(), margins.right(), margins.bottom()};
}

// Tells the document which paper to reckon with. ExportOutLineTo calls it before asking for the
// sheet.
void TApplicationFrame::SyncPaper() { document_.SetPaper(PaperOf(ExportPageLayout())); }

namespace {

QString PaperName(const QPageLayout& layout) {
    const QRectF sheet = layout.fullRect(QPageLayout::Millimeter);
    // Rounded for reading: Letter, 215.9 × 279.4 mm, shows as 216 × 279.
    return QObject::tr("%1 (%2 × %3 mm)")
        .arg(layout.pageSize().name())
        .arg(std::round(sheet.width()))
        .arg(std::round(sheet.height()));
}

// A name typed with another format's extension is written in that format: never SVG bytes in a
// file called .pdf.
ExportChoice WithFormatOfName(ExportChoice choice, const QString& path) {
    // Takes the part after the last dot, in lower case, so "House.v2.PDF" gives "pdf". With an
    // unknown extension or none, the chosen format stands.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const ExportFormat format : {ExportFormat::Png, ExportFormat::Svg, ExportFormat::Pdf}) {
        if (suffix == QLatin1String(ExtensionOf(format))) {
            choice.format = format;
        }
    }
    return choice;
}

} // namespace

// The sheet the current printer would print on; without a printer, the locale's paper with
// margins a printer would typically keep.
QPageLayout TApplicationFrame::ExportPageLayout() {
    try {
        return seams_->Printer().pageLayout();
    } catch (const std::runtime_error&) {
        const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
        return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    }
}

// Asks for the format and style first, then for the file name, as the dialog's filter and suffix
// depend on the format. Cancelling either question writes nothing.
void TApplicationFrame::FileExportOutLineExecute(QObject*) {
    if (!document_.HasPicture() || !document_.outLineImage()) {
        ShowNotice(tr("No OutLine to save!"));
        return;
    }
    // Fetched once, so the paper named in the choice dialog is the one passed on to the export.
    const QPageLayout layout = ExportPageLayout();
    const std::optional<ExportChoice> choice = seams_->AskExportChoice(this, exportChoice_, PaperName(layout));
    if (!choice) {
        return;
    }
    // Remembered before the checks and the file dialog, so the next export starts from this choice
    // even if this one goes no further.
    exportChoice_ = *choice;
    if (choice->style == LineStyle::PaintByNumber && document_.paintColours() == 0) {
        ShowNotice(tr("Choose the paints with Edit > Paint by Number... first"));
        return;
    }
    QFileDialog& dialog = *FileExportOutLineDialog;
    const QString extension = QLatin1String(ExtensionOf(choice->format));
    dialog.setNameFilters({FilterOf(choice->format)});
    dialog.setDefaultSuffix(extension);
    dialog.selectFile(ExportBaseName() + QLatin1Char('.') + extension);
    const QString path = AskFileName(dialog);
    if (path.isEmpty()) {
        return;
    }
    // A format taken from the typed name counts for this file alone; exportChoice_ keeps the one
    // picked in the dialog.
    ExportOutLineTo(path, WithFormatOfName(*choice, path), PaperOf(layout));
}

// The project's name, or the picture's while the project has none.
QString TApplicationFrame::ExportBaseName() const {
    const QString project = OutLineFileName();
    const QString picture = PathToQString(document_.imageFileName());
    // Strips the folder and the last extension only: "my.house.jpg" becomes "my.house".
    return QFileInfo(project == kUntitledProject && !picture.isEmpty() ? picture : project).completeBaseName();
}

// Needs an OutLine to exist, since the pointer is followed unchecked; FileExportOutLineExecute
// tests for it first.
void TApplicationFrame::ExportOutLineTo(const QString& path, const ExportChoice& choice, const Paper& paper) {
    const Bitmap& outLine = *document_.outLineImage();
    const std::vector<RichPixel>& regions = document_.richPixels();
    SyncPaper();
    // Null for the other line styles, so the writer gets a sheet only when paint by number was
    // chosen.
    const PaintSheet* sheet = choice.style == LineStyle::PaintByNumber ? document_.Sheet() : nullptr;
    WriteOutLineInBackground(path, [&](std::FILE* file) {
        return dravolin::WriteOutLineExport(file, outLine, regions, choice, paper, sheet); // tracing included
    });
}

} // namespace dravolin
