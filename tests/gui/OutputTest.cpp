// Printing, BMP export, the About box and the help.

#include "FrameTestSupport.h"
#include "about/About.h"
#include "about/HelpViewer.h"
#include "io/PrintGeometry.h"
#include "app/PictureView.h"
#include "../engine/TestImages.h"

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QFile>
#include <QFileDialog>
#include <QSvgRenderer>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <set>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// Drives the main window's output and help commands end to end and judges them by what they leave
// behind. Each test opens a small picture and draws on it where needed, loads the fixture's seams
// with the answers the dialogs and printer will give, then triggers the real menu action. Answers
// must be in place before the trigger, because the command uses them while it runs. The results
// are then read back: PDFs are rasterised with pdftoppm or examined with pdfinfo, images and SVGs
// are loaded through Qt, and errors and messages are compared as text. Registering ExportChoice as
// a metatype lets it be a test data column.
Q_DECLARE_METATYPE(dravolin::ExportChoice)

namespace dravolin {

// Every private slot is run by QTest as a test, except init, cleanup and the _data functions,
// which supply rows to the test of the same name. Helpers declared among the slots take parameters
// or are called by the tests themselves.
class OutputTest : public QObject {
    Q_OBJECT

  private:
    // Lives for one test or one data row: init() makes it and cleanup() destroys it, so no seam
    // answer, file or recorded error carries over to the next.
    std::unique_ptr<FrameFixture> f;


  private slots:
    void init() {
        f = std::make_unique<FrameFixture>();
        f->Start();
        // The fine brush keeps single strokes small, so a stroke at a corner marks that corner.
        // DrawPlus() switches to the coarse one for its own test.
        f->frame->EditSelectFineBrush->trigger();
    }
    void cleanup() { f.reset(); }

    // Only the outermost dark pixels are measured: with all four corners drawn, their bounding box
    // is the box of the whole printed OutLine, and it can be held against what PlaceOnPage()
    // computes.
    void printingFillsThePageAsComputed() {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        // The tool is not part of the build, so a machine without it skips the test instead of
        // failing it.
        if (pdftoppm.isEmpty()) {
            QSKIP("pdftoppm (poppler-utils) is not installed");
        }
        // A lying OutLine, 40 × 30, with its four corners drawn: the printed corners mark where it went.
        f->Open(WritePicture(f->dir, "print.bmp", Bitmap(40, 30)));
        for (const QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29)}) {
            f->Stroke(corner.x(), corner.y());
        }
        // Setting the output file stands for having a printer: printingWithoutAPrinterSaysSoOnce()
        // leaves it unset and gets the error instead.
        f->seams->printerOutput = f->dir.filePath("page.pdf");
        f->TriggerFromEventLoop(f->frame->FilePrintOutLine);
        QVERIFY(f->errors.isEmpty());
        QVERIFY(QFile::exists(f->seams->printerOutput));
        QCOMPARE(f->seams->printer->docName(), QStringLiteral("Dravolin! OutLine"));

        // At 72 dpi one pixel is one point, the same unit paintRectPixels(72) gives below. With
        // -singlefile the page number is left out of the name, and -gray makes it a .pgm, hence
        // page.pgm.
        QProcess::execute(pdftoppm, {"-r", "72", "-gray", "-singlefile", f->seams->printerOutput,
                                     f->dir.filePath("page")});
        const QImage page(f->dir.filePath("page.pgm"));
        QVERIFY(!page.isNull());
        // Starts as a null rectangle, and uniting a null rectangle with a pixel gives just that
        // pixel. So the first dark pixel sets the box and later ones only widen it.
        QRect dark;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 128) {
                    dark |= QRect(x, y, 1, 1);
                }
            }
        }
        QPrinter& printer = *f->seams->printer;
        const QRect area = printer.pageLayout().paintRectPixels(72);
        // The placement is relative to the printable area, not to the sheet, so the area's own
        // corner is added to it below.
        const PrintPlacement placement = PlaceOnPage(area.width(), area.height(), 40, 30);
        QVERIFY(placement.turned); // the page is upright, the OutLine lies
        const QRect expected(area.x() + placement.left, area.y() + placement.top, placement.width,
                             placement.height);
        // Each edge may be off by one pixel, since scaling and rasterising round separately. Both
        // rectangles are QRects, whose right and bottom are the last pixel inside, so the edges
        // compare like with like.
        QVERIFY2(qAbs(dark.left() - expected.left()) <= 1 && qAbs(dark.right() - expected.right()) <= 1 &&
                     qAbs(dark.top() - expected.top()) <= 1 && qAbs(dark.bottom() - expected.bottom()) <= 1,
                 qPrintable(QStringLiteral("printed %1,%2 %3x%4, computed %5,%6 %7x%8")
                                .arg(dark.x()).arg(dark.y()).arg(dark.width()).arg(dark.height())
                                .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())));
    }

    // The preview's pages rendered at 72 dpi, one grey image each.
    std::vector<QImage> PreviewPages(const QString& pdf) {
        // Not checked here for being installed: the tests that call this skip themselves first
        // when it is missing.
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        // Every call writes to the same "sheet" names, so pages of an earlier PDF are overwritten.
        // Two PDFs rendered in one test need the same number of pages, or leftover ones would be
        // counted.
        QProcess::execute(pdftoppm, {"-r", "72", "-gray", pdf, f->dir.filePath("sheet")});
        std::vector<QImage> pages;
        // Pages are numbered from 1, and the first number with no readable image ends the list.
        for (int i = 1;; ++i) {
            QImage page(f->dir.filePath(QStringLiteral("sheet-%1.pgm").arg(i)));
            if (page.isNull()) {
                // pdftoppm pads page numbers to the width of the page count: page 1 is sheet-1 in
                // a PDF of six pages, but sheet-01 in one of twelve.
                page = QImage(f->dir.filePath(QStringLiteral("sheet-0%1.pgm").arg(i)));
            }
            if (page.isNull()) {
                return pages;
            }
            pages.push_back(page);
        }
    }

    // Counts the pixels darker than middle grey. A QRect's bottom and right are its last row and
    // column, so the loops include them.
    static int DarkPixels(const QImage& page, QRect area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return dark;
    }

    // Looks at the 3 × 3 pixels around the point, so a thin mark that rounding moved by one pixel
    // is still found.
    static bool DarkNear(const QImage& page, int x, int y) {
        return DarkPixels(page, QRect(x - 1, y - 1, 3, 3)) > 0;
    }

    // A cross of coarse-brush lines over a 60 × 40 picture, the upright one a third of the way
    // across: where the first two sheets of a poster three sheets wide overlap.
    void DrawPlus() {
        // The brush stays coarse for the rest of the test. The points are 3 pixels apart, from 2
        // to 56 across and from 2 to 35 down, so both lines stop short of the picture's edges; x =
        // 20 is a third of 60.
        f->frame->EditSelectCoarseBrush->trigger();
        std::vector<QPoint> across, down;
        for (int x = 2; x < 58; x += 3) {
            across.emplace_back(x, 12);
        }
        for (int y = 2; y < 38; y += 3) {
            down.emplace_back(20, y);
        }
        f->Drag(across);
        f->Drag(down);
    }

    // The single page is the counter-example, without marks or overlap. The last row repeats the
    // poster with no printer set, so the paper has to come from the locale.
    void printPreviewPrintsPostersOverlappingWithMarks_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("printer");
        QTest::newRow("1 × 1") << 1 << 1 << true;
        QTest::newRow("2 × 3") << 2 << 3 << true;
        QTest::newRow("2 × 3 without a printer") << 2 << 3 << false;
    }

    // Checks three things in turn: the number of sheets, the marks in their corners, and that
    // neighbouring sheets repeat the same strip of the drawing, so that they can be glued
    // together.
    void printPreviewPrintsPostersOverlappingWithMarks() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(bool, printer);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
            QSKIP("pdftoppm (poppler-utils) is not installed");
        }
        f->Open(WritePicture(f->dir, "poster.bmp", Bitmap(60, 40)));
        DrawPlus();
        const QString pdf = f->dir.filePath("preview.pdf");
        if (printer) {
            f->seams->printerOutput = pdf;
        } else {
            f->seams->previewOutput = pdf; // the preview's own PDF printer
        }
        f->seams->previewOptions = {0, rows, columns};
        f->TriggerFromEventLoop(f->frame->FilePrintPreview);
        QVERIFY2(f->errors.isEmpty(), qPrintable(f->errors.join(QLatin1Char(' '))));
        QCOMPARE(f->seams->previewsShown.size(), std::size_t(1));

        const std::vector<QImage> pages = PreviewPages(pdf);
        // One PDF page for each sheet of the poster: 2 rows of 3 columns make 6.
        QCOMPARE(int(pages.size()), rows * columns);
        // The layout must be the one the command printed with, or every position below is shifted.
        // With a printer it is asked for its own; without one it is rebuilt here: upright, 10 mm
        // margins, Letter or A4 by the locale.
        QPageLayout layout = printer ? f->seams->printer->pageLayout() : QPageLayout();
        if (!printer) {
            layout = QPageLayout(QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem
                                               ? QPageSize::Letter : QPageSize::A4),
                                 QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        }
        const QRect area = layout.paintRectPixels(72);
        // 10 × 72 / 25.4 is 28.3, cut to 28 pixels. Half of that, 14, is how far in from the
        // printable area's corner a mark's centre lies, the middle of the overlap.
        const int overlap = int(10 * 72 / 25.4); // 10 mm
        const int inset = overlap / 2;
        const bool marked = rows * columns > 1;
        for (const QImage& page : pages) {
            // A cross in each corner of a poster's sheets, none on a single page.
            QCOMPARE(DarkNear(page, area.left() + inset, area.top() + inset), marked);
            // right() and bottom() are the last pixels inside the area, so 1 is added to get its
            // true edge before going inwards. That makes this corner the mirror image of the upper
            // left one.
            QCOMPARE(DarkNear(page, area.right() + 1 - inset, area.bottom() + 1 - inset), marked);
        }
        QVERIFY2(DarkPixels(pages[0], area) > 0, "the drawing is printed");
        if (!marked) {
            return;
        }
        // What the first sheet shows in its right overlap, the second shows in its left one
        // (below the second's "1, 2").
        int differing = 0, compared = 0, dark = 0;
        // Keeps to rows free of marks: it starts 84 pixels down, below the upper marks and the
        // sheet's label, and stops 28 above the bottom, before the lower ones. The strip's last
        // column is left out.
        for (int y = area.top() + 3 * overlap; y < area.bottom() - overlap; ++y) {
            for (int x = 0; x < overlap - 1; ++x) {
                // With an overlap of 28, x = 0 is the 28th column from the right edge of the first
                // sheet, and it must match the first printable column of the second. Page 1 is the
                // right-hand neighbour of page 0 because the poster has three columns.
                const int right = qGray(pages[0].pixel(area.right() - overlap + 1 + x, y));
                const int left = qGray(pages[1].pixel(area.left() + x, y));
                // Smoothed edges can fall differently on the two sheets, so only a large
                // difference in grey counts.
                differing += qAbs(right - left) > 96 ? 1 : 0;
                dark += left < 128 ? 1 : 0;
                ++compared;
            }
        }
        // Two blank strips would also agree, so the comparison means something only when a line
        // runs through the strip.
        QVERIFY2(dark > 20, "the overlap shows part of the drawing");
        // Fewer than one pixel in fifty, 2 %, may differ.
        QVERIFY2(differing * 50 < compared, qPrintable(QStringLiteral("%1 of %2 differ").arg(differing).arg(compared)));
    }

    // Prints the same horizontal line twice, first as traced and then 2 mm thick. Its length does
    // not change, so the number of dark pixels grows with its thickness.
    void printPreviewThickensLinesAsChosen() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
            QSKIP("pdftoppm (poppler-utils) is not installed");
        }
        f->Open(WritePicture(f->dir, "thin.bmp", Bitmap(400, 300)));
        f->Drag({{20, 150}, {380, 150}});
        f->seams->previewOutput = f->dir.filePath("thin.pdf");
        f->TriggerFromEventLoop(f->frame->FilePrintPreview);
        // Counted before the second run, which writes to the same PDF and the same page images.
        const int traced = DarkPixels(PreviewPages(f->seams->previewOutput).at(0), QRect(0, 0, 500, 800));
        f->seams->previewOptions.lineWeightMm = 2;
        f->TriggerFromEventLoop(f->frame->FilePrintPreview);
        const int thick = DarkPixels(PreviewPages(f->seams->previewOutput).at(0), QRect(0, 0, 500, 800));
        // 2 mm is about 5.7 pixels at 72 dpi, well over three times the thin line.
        QVERIFY2(thick > 3 * traced, qPrintable(QStringLiteral("%1 against %2").arg(thick).arg(traced)));
        // The recorded options are those a preview opened with, not those chosen in it: the second
        // one chose 2 mm but opened with the 0 left by the first.
        QCOMPARE(f->seams->previewsShown.back().lineWeightMm, 0.0); // the first choice, kept
    }

    void printingWithoutAPrinterSaysSoOnce() {
        f->Open(WritePicture(f->dir, "p.bmp", Bitmap(10, 10)));
        f->TriggerFromEventLoop(f->frame->FilePrintOutLine);
        // The whole list is compared, so a second report of the same failure would be noticed, and
        // so would a message box beside it.
        QCOMPARE(f->errors, QStringList{QStringLiteral("No printer is installed.")});
        QVERIFY(f->seams->messages.empty());
    }

    // No printer is set here either, yet nothing is reported: having no document ends the command
    // before the printer matters.
    void printingNothingDoesNothing() {
        f->TriggerFromEventLoop(f->frame->FilePrintOutLine);
        QVERIFY(f->errors.isEmpty() && f->seams->messages.empty());
    }

    void exportsTheOutLineAsItIs() {
        f->Open(WritePicture(f->dir, "five.bmp", Bitmap(5, 3)));
        f->Stroke(0, 0);
        f->Stroke(4, 2);
        const QString path = f->dir.filePath("five-outline.bmp");
        f->seams->paths.push_back(path);
        f->frame->FileSaveBMP->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A row of 5 pixels takes 15 bytes and is padded to 16; three rows make 48, and with the
        // 54 bytes of BMP headers that is 102.
        QCOMPARE(file.size(), qint64(102));
        const QImage exported(path);
        QCOMPARE(exported.size(), QSize(5, 3));
        const Bitmap& outLine = *f->State().outLineImage();
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Bitmap rows hold blue, green, red, so byte 3 * x is the blue of pixel x.
                // Comparing row y with row y also shows that the picture was not written upside
                // down.
                QCOMPARE(qBlue(exported.pixel(x, y)), int(outLine.ScanLine(y)[3 * x]));
            }
        }
        QCOMPARE(qGray(exported.pixel(0, 0)), 0);
        QCOMPARE(qGray(exported.pixel(4, 2)), 0);
        // Exporting is not saving: the strokes still leave the project marked as changed, and it
        // gets no name from the BMP. Only the BMP's own name is remembered.
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl*"));
        QCOMPARE(f->State().bmpFileName(), path);
    }

    void exportingNothingAsksThenSaysSo() {
        const QString path = f->dir.filePath("none.bmp");
        f->seams->paths.push_back(path);
        f->frame->FileSaveBMP->trigger();
        // The order is part of the behaviour: the file dialog comes first, and only after a name
        // was given does the message appear. Export OutLine does it the other way round, see
        // anExportThatDoesNotHappenWritesNothing().
        QCOMPARE(f->seams->dialogsShown, std::vector<QString>{QStringLiteral("FileSaveOutLineAsBMPDialog")});
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("No OutLine to save!")});
        QVERIFY(!QFile::exists(path));
    }

    void aFailedExportIsReportedAndLeavesNoFile() {
        f->Open(WritePicture(f->dir, "x.bmp", Bitmap(5, 3)));
        // The folder does not exist, so the file cannot be created there. The error has to name
        // the path.
        f->seams->paths.push_back(f->dir.filePath("missing/x.bmp"));
        f->TriggerFromEventLoop(f->frame->FileSaveBMP);
        QCOMPARE(f->errors.size(), 1);
        QVERIFY2(f->errors.constFirst().contains(QStringLiteral("missing/x.bmp")), qPrintable(f->errors.constFirst()));
    }

    // The second column is how a file of that format begins, which tells what was really written
    // whatever its extension says.
    void exportsInTheChosenFormat_data() {
        QTest::addColumn<ExportChoice>("choice");
        QTest::addColumn<QByteArray>("beginning");
        // The P after \x89 is not a hexadecimal digit, so the escape ends there and the first byte
        // is 0x89.
        QTest::newRow("png") << ExportChoice{ExportFormat::Png, LineStyle::Outlines, 0} << QByteArray("\x89PNG");
        QTest::newRow("svg outlines") << ExportChoice{ExportFormat::Svg, LineStyle::Outlines, 0} << QByteArray("<?xml");
        QTest::newRow("svg strokes, 0.5 mm") << ExportChoice{ExportFormat::Svg, LineStyle::SingleStrokes, 0.5}
                                             << QByteArray("<?xml");
        QTest::newRow("pdf outlines") << ExportChoice{ExportFormat::Pdf, LineStyle::Outlines, 0} << QByteArray("%PDF-");
        QTest::newRow("pdf strokes") << ExportChoice{ExportFormat::Pdf, LineStyle::SingleStrokes, 0} << QByteArray("%PDF-");
        QTest::newRow("svg regions") << ExportChoice{ExportFormat::Svg, LineStyle::Regions, 0} << QByteArray("<?xml");
        QTest::newRow("pdf regions") << ExportChoice{ExportFormat::Pdf, LineStyle::Regions, 0} << QByteArray("%PDF-");
    }

    // The dialog starts from the last choice; the file dialog offers the format and the
    // picture's name (the project has none yet); the PNG has the BMP's pixels; the drawings open.
    void exportsInTheChosenFormat() {
        QFETCH(ExportChoice, choice);
        QFETCH(QByteArray, beginning);
        // No printer here: the paper is the locale's, A4 for a metric one.
        const QLocale locale = QLocale();
        // Must come before the export, which takes the paper's name from the default locale. The
        // guard puts the old locale back even when a failing check returns early.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(locale); });
        f->Open(WritePicture(f->dir, "specks.bmp", testing::SpecksPicture()));
        // Read before the command, which replaces it with the answer. It must be what the export
        // dialog was offered.
        const ExportChoice before = f->State().exportChoice();
        const QString extension = QLatin1String(ExtensionOf(choice.format));
        const QString path = f->dir.filePath("exported." + extension);
        f->seams->exportAnswer = choice;
        f->seams->paths.push_back(path);
        f->frame->FileExportOutLine->trigger();
        QVERIFY(f->errors.isEmpty() && f->seams->messages.empty());
        QCOMPARE(f->seams->exportAsked, std::vector<ExportChoice>{before});
        QCOMPARE(f->seams->exportPaper, QStringLiteral("A4 (210 × 297 mm)"));
        QCOMPARE(f->frame->FileExportOutLineDialog->nameFilters(), QStringList{extension.toUpper() + " (*." + extension + ")"});
        // Only the last part of the path is compared. value(0) gives an empty string when nothing
        // is selected, so that case fails the check instead of indexing an empty list.
        QCOMPARE(f->frame->FileExportOutLineDialog->selectedFiles().value(0).section('/', -1), "specks." + extension);
        QCOMPARE(f->State().exportChoice(), choice);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith(beginning));
        if (choice.style == LineStyle::Regions && choice.format == ExportFormat::Svg) {
            QVERIFY(bytes.contains("<g id=\"fills\"") && bytes.contains("<g id=\"borders\""));
        }
        if (choice.format == ExportFormat::Png) {
            const QString bmp = f->dir.filePath("exported.bmp");
            f->seams->paths.push_back(bmp);
            f->frame->FileSaveBMP->trigger();
            // QImage compares unequal formats as different, and the two files may load in
            // different ones, so both are brought to RGB32 first.
            QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), QImage(bmp).convertToFormat(QImage::Format_RGB32));
        } else if (choice.format == ExportFormat::Svg) {
            QVERIFY(QSvgRenderer(path).isValid());
        } else {
            QProcess pdfinfo;
            pdfinfo.start(QStringLiteral("pdfinfo"), {path});
            // Also fails when pdfinfo cannot be started, so these rows need it installed; they are
            // not skipped.
            QVERIFY(pdfinfo.waitForFinished());
            QCOMPARE(pdfinfo.exitCode(), 0);
            QVERIFY(pdfinfo.readAllStandardOutput().contains("Pages:           1"));
        }
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl")); // not an edit
    }

    // With a sheet chosen, Export OutLine writes it: the PDF with its legend page, the SVG with
    // the legend beside it, the PNG as the coloured solution; without one it says what to do.
    void exportsThePaintByNumberSheet() {
        f->Open(WritePicture(f->dir, "specks.bmp", testing::SpecksPicture()));
        f->seams->exportAnswer = ExportChoice{ExportFormat::Pdf, LineStyle::PaintByNumber, 0};
        f->frame->FileExportOutLine->trigger();
        // No path is queued at this point: without chosen paints the command ends in the message.
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("Choose the paints with Edit > Paint by Number... first")});

        // One choice of paints serves all three exports below, as it stays with the document.
        f->seams->paintAnswer = PaintChoice{4};
        f->frame->EditPaintByNumber->trigger();
        for (const ExportFormat format : {ExportFormat::Pdf, ExportFormat::Svg, ExportFormat::Png}) {
            const QString path = f->dir.filePath(QStringLiteral("sheet.") + QLatin1String(ExtensionOf(format)));
            f->seams->exportAnswer = ExportChoice{format, LineStyle::PaintByNumber, 0};
            f->seams->paths.push_back(path);
            f->frame->FileExportOutLine->trigger();
            QVERIFY2(f->errors.isEmpty(), qPrintable(f->errors.join('\n')));
            QVERIFY(QFile::exists(path));
        }
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), {f->dir.filePath("sheet.pdf")});
        QVERIFY(pdfinfo.waitForFinished());
        // The sheet itself and its legend page.
        QVERIFY(pdfinfo.readAllStandardOutput().contains("Pages:           2"));
        QFile svg(f->dir.filePath("sheet.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray bytes = svg.readAll();
        QVERIFY(bytes.contains("<g id=\"numbers\"") && bytes.contains("<g id=\"legend\""));
        QVERIFY(QSvgRenderer(bytes).isValid());
        QCOMPARE(QImage(f->dir.filePath("sheet.png")).size(), QSize(120, 90));
    }

    // With a sheet chosen, Print prints it: the borders with their numbers, then a page with the
    // legend's swatches in the paints and the solution; without one, the OutLine on one page.
    void printsThePaintByNumberSheetAndItsLegend() {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty()) {
            QSKIP("pdftoppm (poppler-utils) is not installed");
        }
        f->Open(WritePicture(f->dir, "specks.bmp", testing::SpecksPicture()));
        // Prints what the window holds now and returns its pages. The name goes into both the PDF
        // and the page images, so the two runs do not mix. Without -gray the pages are coloured
        // .ppm files, and counting stops at the first missing number, so unpadded names limit it
        // to nine pages.
        const auto printedPages = [&](const QString& name) {
            f->seams->printerOutput = f->dir.filePath(name + QStringLiteral(".pdf"));
            f->TriggerFromEventLoop(f->frame->FilePrintOutLine);
            QProcess::execute(pdftoppm, {"-r", "36", f->seams->printerOutput, f->dir.filePath(name)});
            QList<QImage> pages;
            for (int n = 1; QFile::exists(f->dir.filePath(QStringLiteral("%1-%2.ppm").arg(name).arg(n))); ++n) {
                pages << QImage(f->dir.filePath(QStringLiteral("%1-%2.ppm").arg(name).arg(n)));
            }
            return pages;
        };
        // Printed before any paints are chosen, to show that the extra page comes from the sheet
        // alone.
        QCOMPARE(printedPages(QStringLiteral("outline")).size(), 1);

        f->seams->paintAnswer = PaintChoice{4};
        f->frame->EditPaintByNumber->trigger();
        const QList<QImage> pages = printedPages(QStringLiteral("sheet"));
        QVERIFY2(f->errors.isEmpty(), qPrintable(f->errors.join('\n')));
        QCOMPARE(pages.size(), 2);
        // Every paint the Colours view shows is on the second page, as a swatch and in the solution.
        std::set<QRgb> paints;
        const Bitmap& view = *f->State().viewImage();
        for (int32_t y = 0; y < view.Height(); ++y) {
            for (int32_t x = 0; x < view.Width(); ++x) {
                const uint8_t* p = view.ScanLine(y) + 3 * x;
                // Pure black is left out, so that only coloured areas count as paints. The bytes
                // are blue, green, red and are turned round for qRgb.
                if (p[0] || p[1] || p[2]) {
                    paints.insert(qRgb(p[2], p[1], p[0]));
                }
            }
        }
        QVERIFY(paints.size() >= 2);
        for (const QRgb paint : paints) {
            int shown = 0;
            for (int y = 0; y < pages[1].height(); ++y) {
                for (int x = 0; x < pages[1].width(); ++x) {
                    const QRgb at = pages[1].pixel(x, y);
                    // The sum is worked out before the comparison, so each pixel adds 1 or 0.
                    // Differences of 4, 4 and 3 make 11 and still match; 4 in each channel makes
                    // 12 and does not.
                    shown += std::abs(qRed(at) - qRed(paint)) + std::abs(qGreen(at) - qGreen(paint)) +
                                 std::abs(qBlue(at) - qBlue(paint)) < 12;
                }
            }
            // More than 20 pixels, so that a few blended ones at an edge cannot pass for a swatch.
            // The message gives the missing paint in hexadecimal.
            QVERIFY2(shown > 20, qPrintable(QString::number(paint, 16)));
        }
    }

    // A name typed with another format's extension is written in that format.
    void aNameWithAnotherExtensionGetsThatFormat() {
        f->Open(WritePicture(f->dir, "specks.bmp", testing::SpecksPicture()));
        const QString path = f->dir.filePath("drawing.pdf");
        // The choice says SVG while the name queued below ends in .pdf; the first bytes of the
        // file show that the name wins.
        f->seams->exportAnswer = ExportChoice{ExportFormat::Svg, LineStyle::Outlines, 0};
        f->seams->paths.push_back(path);
        f->frame->FileExportOutLine->trigger();
        QVERIFY(f->errors.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF-"));
    }

    // Goes through the points where an export can stop, in the order the command reaches them: no
    // document, no format chosen, no file name given, and a file that cannot be written.
    void anExportThatDoesNotHappenWritesNothing() {
        f->frame->FileExportOutLine->trigger(); // nothing open
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("No OutLine to save!")});
        // With nothing open the user is not even asked for a format.
        QVERIFY(f->seams->exportAsked.empty());

        f->Open(WritePicture(f->dir, "specks.bmp", testing::SpecksPicture()));
        // Forgets the dialogs recorded so far, so the next check sees only what this export shows.
        // With no answer set the choice counts as cancelled, and the file dialog must not follow.
        f->seams->dialogsShown.clear();
        f->frame->FileExportOutLine->trigger(); // the choice cancelled
        QVERIFY(f->seams->dialogsShown.empty());
        f->seams->exportAnswer = ExportChoice{ExportFormat::Svg, LineStyle::Outlines, 0};
        f->frame->FileExportOutLine->trigger(); // the file dialog cancelled
        QCOMPARE(f->seams->dialogsShown, std::vector<QString>{QStringLiteral("FileExportOutLineDialog")});
        f->seams->paths.push_back(f->dir.filePath("missing/x.svg"));
        f->TriggerFromEventLoop(f->frame->FileExportOutLine);
        QCOMPARE(f->errors.size(), 1);
        QVERIFY2(f->errors.constFirst().contains(QStringLiteral("missing/x.svg")), qPrintable(f->errors.constFirst()));
        // The hidden files are listed too, so a temporary file left by a failed write would show
        // up as well as a finished SVG.
        QCOMPARE(QDir(f->dir.path()).entryList({"*.svg", ".*"}, QDir::Files | QDir::Hidden), QStringList{});
    }

    void theAboutBoxOpensTheWebsiteAndClosesWithEnter() {
        // The address goes to the seam, which records it instead of starting a browser. The box is
        // a local whose parent is the frame, and it is destroyed before cleanup() destroys the
        // frame.
        TAboutBox box([this](const QUrl& address) { f->seams->OpenUrl(address); }, f->frame.get());
        f->frame->SetAboutBox(&box);
        QCOMPARE(box.windowTitle(), QStringLiteral("About Dravolin!"));
        QCOMPARE(box.size(), QSize(235, 165));
        QCOMPARE(box.Version->text(), QStringLiteral("Version 1.0"));
        QCOMPARE(box.OKButton->text(), QStringLiteral("Close"));
        QVERIFY(box.OKButton->isDefault());
        QCOMPARE(box.DonateButton->text(), QStringLiteral("Website"));
        QCOMPARE(box.OKButton->nextInFocusChain(), box.DonateButton);
        QCOMPARE(box.Image1->pixmap().size(), QSize(184, 72));

        // The same box is shown twice, so closing it must leave it fit to be opened again.
        for (int showing = 0; showing < 2; ++showing) {
            bool focusedOnClose = false;
            bool stayedOpen = false;
            // Has to be queued before the trigger, which does not return while the box is open;
            // the timer then fires inside the box's own event loop. The results go into flags
            // checked afterwards, because a failing QVERIFY here would only leave the lambda, with
            // the box still open.
            QTimer::singleShot(0, &box, [&] {
                focusedOnClose = box.focusWidget() == box.OKButton;
                QTest::mouseClick(box.DonateButton, Qt::LeftButton);
                stayedOpen = box.isVisible();
                // In a dialog the focused push button can take over as the default one, so focus
                // goes back to Close before Return is pressed.
                box.OKButton->setFocus();
                QTest::keyClick(&box, Qt::Key_Return);
            });
            f->frame->HelpAbout->trigger(); // returns when the box has closed
            QVERIFY(focusedOnClose);
            QVERIFY(stayedOpen);
            QVERIFY(!box.isVisible());
        }
        // One click in each of the two showings.
        QCOMPARE(f->seams->opened.size(), std::size_t(2));
        QCOMPARE(f->seams->opened[0], kMakerWebPage);
    }

    // The help stays open beside the window: the trigger returns while it is visible, and the
    // second command switches the tab in the same viewer instead of making another.
    void helpOpensAtTheMatchingTab() {
        f->frame->HelpIndex->trigger();
        HelpViewer* help = f->frame->Help();
        QVERIFY(help != nullptr && help->isVisible());
        QCOMPARE(help->CurrentTab(), HelpViewer::Tab::Index);
        // Typing the beginning of an entry is enough to bring up its page.
        QTest::keyClicks(help->IndexSearch, QStringLiteral("Sens"));
        QVERIFY(help->CurrentPage().endsWith(QStringLiteral("sensitivity.html")));
        QVERIFY(help->Page->toPlainText().contains(QStringLiteral("sensitivity")));

        f->Open(WritePicture(f->dir, "h.bmp", Bitmap(5, 5)));
        f->frame->HelpContents->trigger();
        QCOMPARE(help->CurrentTab(), HelpViewer::Tab::Contents);
        QCOMPARE(f->frame->Help(), help); // the same window
        QVERIFY(!help->Page->toPlainText().isEmpty());
    }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    // Widgets need the application object, so it is made before the tests and outlives them.
    dravolin::DravolinApplication application(argc, argv);
    dravolin::OutputTest test;
    // The exit code is the number of failed tests, so 0 means that none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "OutputTest.moc"
