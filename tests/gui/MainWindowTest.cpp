// The main window driven through its real widgets, offscreen.

#include "FrameTestSupport.h"
#include "app/CommandLine.h"
#include "io/ProjectFile.h"
#include "segment/JoinThreshold.h"
#include "app/PictureView.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QToolBar>
#include <QToolButton>

namespace dravolin {

// Drives a whole main window through its actions, buttons, bars and synthetic input events, then
// compares what the widgets show with the document state behind them. Each test works on a fresh
// FrameFixture: Start brings up the window, Open loads a picture written to the fixture's folder,
// and State gives an inspector for reading the frame's internal values. File paths the window
// would ask for are queued in the fixture's seams beforehand, while shown messages and caught
// errors collect in lists the tests read afterwards. Start has to come first, because the window
// pointer and every helper here depend on it.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Owned here and replaced for each test, so no window, queued path or recorded error carries
    // over into the next one. It is null outside the span between init and cleanup.
    std::unique_ptr<FrameFixture> f;

    // Returned by value and usually asked for again after every action, so that a check reads the
    // state as it is after the step just taken.
    FrameInspector State() const { return f->State(); }
    void Start(const QStringList& arguments = {}) { f->Start(arguments); }
    void Open(const QString& path) { f->Open(path); }

    // The largest picture size that still needs no scroll bars in the current window. Tests build
    // their pictures relative to it, for example 300 rows taller, so they don't depend on the
    // exact window layout. It looks the area up in the live window, so call it after Start.
    QSize Available() const {
        const QWidget* area = f->frame->findChild<QWidget*>(QStringLiteral("ViewArea"));
        return {area->width() - 8, area->height() - 12};
    }

    // The view picture's pixel (x, y): blue, green, red.
    std::array<uint8_t, 3> ViewPixel(int x, int y) const {
        // Three bytes per pixel, so pixel (3, 2) starts at byte 9 of row 2. The coordinates are
        // those of the visible picture, not of the loaded image, and there is no view image at all
        // until a picture has been opened.
        const uint8_t* at = State().viewImage()->ScanLine(y) + 3 * x;
        return {at[0], at[1], at[2]};
    }

  private slots:
    // Qt Test calls this before every test function and before every row of a data-driven one, so
    // rows don't influence each other either.
    void init() { f = std::make_unique<FrameFixture>(); }

    // Runs after a failed test too, so the window is torn down before the next init.
    void cleanup() { f.reset(); }

    // Pins the state before any picture is opened: the document values first, then the widgets
    // that must agree with them. A default changed in one place only shows up here as a mismatch
    // between the two halves.
    void startsWithTheDefaults() {
        Start();
        const FrameInspector s = State();
        QCOMPARE(f->frame->windowTitle(), QStringLiteral("Dravolin!"));
        QCOMPARE(f->frame->size(), QSize(640, 480));
        QCOMPARE(f->frame->minimumSize(), QSize(185, 150));
        QCOMPARE(s.outLineFileName(), QStringLiteral("Untitled.dvl"));
        QVERIFY(s.imageFileName().isEmpty() && s.bmpFileName().isEmpty());
        QVERIFY(!s.colorImage() && !s.outLineImage() && !s.viewImage() && s.richPixels().empty());
        QCOMPARE(s.pixGroupCount(), 0);
        QVERIFY(!s.imageLoaded());
        QVERIFY(s.zoomMagnifies());
        QCOMPARE(s.zoomFactor(), 1);
        QCOMPARE(s.viewOriginX(), 0);
        QCOMPARE(s.viewOriginY(), 0);
        QVERIFY(!s.eraseMode());
        QCOMPARE(s.viewMode(), vmImageWithOutLine);
        QCOMPARE(s.brushRadius(), 2);
        QVERIFY(!s.outLineEdited());
        QCOMPARE(s.sensitivity(), 50);
        QCOMPARE(s.joinThreshold(), 469);
        // 3 * 255 * 255 = 195075, the squared distance between black and white over three colour
        // bytes. It stands as the default until an opened picture supplies its own.
        QCOMPARE(s.maxColorDistance(), 195075);
        QCOMPARE(s.fileVersion(), 1);

        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("50"));
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 100%"));
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        QVERIFY(f->frame->EditSelectDraw->isChecked() && !f->frame->EditSelectErase->isChecked());
        QVERIFY(f->frame->EditDrawButton->isChecked() && !f->frame->EditEraseButton->isChecked());
        // These two stay unmarked although drawing is the active mode; the mark belongs to
        // EditSelectDraw and the draw button alone.
        QVERIFY(!f->frame->EditSelectDrawMode->isChecked() && !f->frame->EditSelectEraseMode->isChecked());
        QVERIFY(f->frame->EditSelectMediumBrush->isChecked() && f->frame->EditMediumBrushButton->isChecked());
        QVERIFY(!f->frame->EditFineBrushButton->isChecked() && !f->frame->EditCoarseBrushButton->isChecked());
        QVERIFY(f->frame->ViewSelectImageWithOutLine->isChecked() && f->frame->ViewImageWithOutLineButton->isChecked());
        QVERIFY(!f->frame->ViewImageAloneButton->isChecked() && !f->frame->ViewOutLineAloneButton->isChecked());
        QVERIFY(!f->frame->HorzScrollBar->isVisible() && !f->frame->VertScrollBar->isVisible());
        QCOMPARE(f->frame->ZoomedImage->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(f->frame->ZoomedImage->cursor().hotSpot(), QPoint(0, 0));
        // Starting without arguments must not show the user any message.
        QVERIFY(f->seams->messages.empty());
    }

    // Finds the commands by object name, so renaming an action in the window breaks this list even
    // when its caption stays the same. The check prints the name that was not found.
    void laysOutEveryCommandWithItsNameCaptionAndHint() {
        Start();
        const QStringList menuItems = {"Openimage1", "OpenOutLine1", "SaveOutLine1", "SaveOutLineAs1",
                                       "PrintOutLine1", "SaveOutLineasBMP1", "NewOutLine1", "Exit1",
                                       "AutoOutLine1", "LessAutoOutLine1", "ClearEdits1", "EditSelectDraw",
                                       "EditSelectErase", "FineBrush1", "MediumBrush1", "CoarseBrush1",
                                       "AutoCleanUp1", "ViewImageAloneAction", "ViewImageWithOutLineAction",
                                       "ViewOutLineAlone1", "N1x1", "N2x1", "Contents1", "Index1", "About1"};
        for (const QString& name : menuItems) {
            QVERIFY2(f->frame->findChild<QAction*>(name) != nullptr, qPrintable(name));
        }
        QCOMPARE(f->frame->findChild<QAction*>("AutoOutLine1")->text(), QStringLiteral("Increase AutoOutLine"));
        QCOMPARE(f->frame->findChild<QAction*>("ViewImageWithOutLineAction")->text(), QStringLiteral("Image &With OutLine"));
        QCOMPARE(f->frame->FileOpenImage->text(), QStringLiteral("Open &Image"));
        QCOMPARE(f->frame->FileOpenImage->toolTip(), QStringLiteral("Get image from file"));
        QCOMPARE(f->frame->Action1->text(), QStringLiteral("Action1"));
        QCOMPARE(f->frame->findChild<QToolButton*>("ToolButton22")->toolTip(), QStringLiteral("About Dravolin!..."));
        QCOMPARE(f->frame->findChild<QToolButton*>("EditAutoCleanUpButton")->toolTip(),
                 QStringLiteral("Automatically clean up OutLine"));
        QCOMPARE(f->frame->SensitivityEdit->toolTip(), QStringLiteral("AutoOutLine sensitivity"));
        QCOMPARE(f->frame->SensitivityEdit->maxLength(), 3);
        QCOMPARE(f->frame->ZoomPanel->width(), 100);
        QCOMPARE(f->frame->FilePanel->width(), 200);

        // The toolbar, left to right, with the sensitivity box between More and Less.
        QStringList order;
        // children() lists widgets in the order they were added to their parent, not by screen
        // position, so this check relies on the toolbar being filled from left to right.
        for (QObject* child : f->frame->ToolBar1->children()) {
            // Unnamed children and those whose names start with qt_ are Qt's own helpers, such as
            // the toolbar's extension button, and would upset the first and last positions checked
            // below.
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->objectName().isEmpty() &&
                                                              widget->parent() == f->frame->ToolBar1 &&
                                                              !widget->objectName().startsWith("qt_")) {
                order << widget->objectName();
            }
        }
        // If ToolButton8 were missing, indexOf would give -1 and the next check would look at
        // position 0, which is not the sensitivity box, so the test still fails.
        const int more = order.indexOf("ToolButton8");
        QCOMPARE(order.at(more + 1), QStringLiteral("SensitivityEdit"));
        QCOMPARE(order.at(more + 2), QStringLiteral("ToolButton15"));
        QCOMPARE(order.constFirst(), QStringLiteral("OpenImageButton"));
        QCOMPARE(order.constLast(), QStringLiteral("ToolButton22"));

        // Every control can be found by assistive technology.
        for (QToolButton* button : f->frame->ToolBar1->findChildren<QToolButton*>()) {
            if (button->objectName().startsWith("qt_")) {
                continue;
            }
            // A button's text is enough, because Qt offers it as the accessible name when none has
            // been set.
            QVERIFY2(!button->accessibleName().isEmpty() || !button->text().isEmpty(),
                     qPrintable(button->objectName()));
        }
        QVERIFY(!f->frame->SensitivityEdit->accessibleName().isEmpty());
        QVERIFY(!f->frame->ZoomedImage->accessibleName().isEmpty());
        QVERIFY(!f->frame->HorzScrollBar->accessibleName().isEmpty());
        QVERIFY(!f->frame->VertScrollBar->accessibleName().isEmpty());
    }

    // Covers the three groups of exclusive choices: draw or erase, brush size, and view mode. Each
    // choice is marked both in a menu and on the toolbar, and using either one has to move both
    // marks.
    void toggleCommandsMoveTheirMarksOnce() {
        Start();
        QAction* eraseItem = f->frame->EditSelectErase;
        eraseItem->trigger();
        QVERIFY(State().eraseMode());
        QVERIFY(eraseItem->isChecked() && !f->frame->EditSelectDraw->isChecked());
        QVERIFY(f->frame->EditEraseButton->isChecked() && !f->frame->EditDrawButton->isChecked());
        eraseItem->trigger(); // again: nothing changes
        // A checkable action normally flips its own mark when triggered, so choosing the active
        // mode a second time could leave neither mode marked.
        QVERIFY(State().eraseMode() && eraseItem->isChecked() && f->frame->EditEraseButton->isChecked());
        QTest::mouseClick(f->frame->EditDrawButton, Qt::LeftButton);
        QVERIFY(!State().eraseMode() && f->frame->EditSelectDraw->isChecked() && f->frame->EditDrawButton->isChecked());

        f->frame->findChild<QAction*>("CoarseBrush1")->trigger();
        // The brush radii are 0 for fine, 2 for medium, which is the default, and 4 for coarse.
        QCOMPARE(State().brushRadius(), 4);
        QVERIFY(f->frame->EditSelectCoarseBrush->isChecked() && f->frame->EditCoarseBrushButton->isChecked());
        QVERIFY(!f->frame->EditMediumBrushButton->isChecked());
        f->frame->findChild<QAction*>("CoarseBrush1")->trigger();
        QVERIFY(f->frame->EditSelectCoarseBrush->isChecked() && f->frame->findChild<QAction*>("CoarseBrush1")->isChecked());
        QTest::mouseClick(f->frame->EditFineBrushButton, Qt::LeftButton);
        QCOMPARE(State().brushRadius(), 0);

        // The same action is listed twice on purpose: the second pass triggers a command that is
        // already active, and its marks must survive.
        for (QAction* item : {f->frame->findChild<QAction*>("ViewOutLineAlone1"), f->frame->findChild<QAction*>("ViewOutLineAlone1")}) {
            item->trigger();
            QCOMPARE(State().viewMode(), vmOutLineAlone);
            QVERIFY(item->isChecked() && f->frame->ViewOutLineAloneButton->isChecked());
            QVERIFY(!f->frame->ViewSelectImageWithOutLine->isChecked() && !f->frame->ViewImageWithOutLineButton->isChecked());
        }
    }

    // One picture is limited by its width and one by its height. The third is smaller than the
    // window, so fitting it must not bring up scroll bars or move the origin.
    void zoomToFitShowsTheWholePictureAndActualSizeGoesBack_data() {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("wider") << QSize(2560, 300);
        QTest::newRow("taller") << QSize(200, 1600);
        QTest::newRow("smaller") << QSize(90, 70);
    }

    void zoomToFitShowsTheWholePictureAndActualSizeGoesBack() {
        QFETCH(QSize, picture);
        f->Start();
        f->Open(WritePicture(f->dir, "fit.bmp", GradientPicture(picture.width(), picture.height())));
        f->frame->ViewZoomToFit->trigger();
        // The whole picture is on screen, without scroll bars, and one step in would not be.
        QVERIFY(!f->frame->HorzScrollBar->isVisible() && !f->frame->VertScrollBar->isVisible());
        const QSize shown = f->frame->ZoomedImage->size();
        // The mode flag and the factor together describe a zoom, so the same arithmetic the window
        // uses can be repeated here without knowing in advance which step was chosen.
        const Zoom fit{f->State().zoomMagnifies(), f->State().zoomFactor()};
        // The widget is exactly as large as the zoomed picture, which means no row or column is
        // cut off.
        QCOMPARE(shown, QSize(fit.ImageToScreenLength(picture.width()), fit.ImageToScreenLength(picture.height())));
        const Zoom in = fit.In();
        QVERIFY(in.ImageToScreenLength(picture.width()) > shown.width() + 4 + 4 ||
                in.ImageToScreenLength(picture.height()) > f->frame->ZoomedImage->parentWidget()->height());
        QCOMPARE(f->State().viewOriginX(), 0);
        QCOMPARE(f->State().viewOriginY(), 0);
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: %1%").arg(fit.Percent()));

        f->frame->ViewActualSize->trigger();
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 100%"));
    }

    // Walks the zoom down and up again with no picture open. Reductions go by whole factors, 1/2,
    // 1/3 and so on, and the panel rounds the percentage: 100 / 3 is shown as 33, and 100 / 101 =
    // 0.99 is shown as 1.
    void zoomStepsShowTheirPercentages() {
        Start();
        const auto percent = [this] { return f->frame->ZoomPanel->text(); };
        f->frame->ZoomZoomIn->trigger();
        QCOMPARE(percent(), QStringLiteral("Zoom: 200%"));
        f->frame->ZoomZoomOut->trigger();
        f->frame->ZoomZoomOut->trigger();
        QCOMPARE(percent(), QStringLiteral("Zoom: 50%"));
        f->frame->ZoomZoomOut->trigger();
        QCOMPARE(percent(), QStringLiteral("Zoom: 33%"));
        // The factor is 3 at this point, so 98 further steps bring it to 101.
        for (int i = 0; i < 98; ++i) {
            f->frame->ZoomZoomOut->trigger();
        }
        QCOMPARE(State().zoomFactor(), 101);
        QCOMPARE(percent(), QStringLiteral("Zoom: 1%"));
        // One hundred steps in take the factor from 101 back to 1, still on the reducing side.
        for (int i = 0; i < 100; ++i) {
            f->frame->ZoomZoomIn->trigger();
        }
        QCOMPARE(percent(), QStringLiteral("Zoom: 100%"));
        QVERIFY(!State().zoomMagnifies()); // 100 %, reached from below
        QCOMPARE(State().zoomFactor(), 1);
    }

    // At 100 % with the origin at 0, view pixel (x, y) is image pixel (x, y), so the view's bytes
    // can be compared directly with those of the image and the OutLine.
    void opensAnImageAndComposesEachViewMode() {
        Start();
        const Bitmap picture = GradientPicture(60, 40);
        const QString path = WritePicture(f->dir, "small.bmp", picture);
        Open(path);
        const FrameInspector s = State();
        QVERIFY(s.imageLoaded());
        QCOMPARE(s.imageFileName(), path);
        QCOMPARE(*s.colorImage(), picture);
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("50"));
        // The threshold depends on the colour distance found in this picture as well as on the
        // sensitivity, so it has to be worked out again after loading.
        QCOMPARE(s.joinThreshold(), ComputeJoinThreshold(50, s.maxColorDistance()));
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        QCOMPARE(f->frame->ZoomedImage->size(), QSize(60, 40));
        QVERIFY(!f->frame->HorzScrollBar->isVisible() && !f->frame->VertScrollBar->isVisible());

        // Image with OutLine: the bytes of image AND OutLine.
        const Bitmap& outLine = *s.outLineImage();
        // Samples every seventh row and every fifth column, which keeps the number of comparisons
        // small while still covering the whole picture.
        for (int y = 0; y < 40; y += 7) {
            for (int x = 0; x < 60; x += 5) {
                const std::array<uint8_t, 3> shown = ViewPixel(x, y);
                for (int b = 0; b < 3; ++b) {
                    QCOMPARE(shown[b], uint8_t(picture.ScanLine(y)[3 * x + b] & outLine.ScanLine(y)[3 * x + b]));
                }
            }
        }
        f->frame->ViewSelectOutLineAlone->trigger();
        // Column 10 starts at byte 3 * 10 = 30, so index 30 is its blue byte and index 32, used
        // for the image alone, is its red byte.
        QCOMPARE(ViewPixel(10, 10)[0], outLine.ScanLine(10)[30]);
        f->frame->ViewSelectImageAlone->trigger();
        QCOMPARE(ViewPixel(10, 10)[2], picture.ScanLine(10)[32]);
    }

    // Uses three pictures in one window: one that needs only the vertical bar, one that needs
    // both, and one viewed at a reduction, where bar positions and image pixels differ.
    void scrollBarsHugThePictureAndMoveTheOrigin() {
        Start();
        const QSize room = Available();
        // Taller than the room, narrow enough for the vertical bar beside it.
        Open(WritePicture(f->dir, "tall.bmp", GradientPicture(room.width() - 100, room.height() + 300)));
        QVERIFY(f->frame->VertScrollBar->isVisible());
        QVERIFY(!f->frame->HorzScrollBar->isVisible());
        QCOMPARE(f->frame->ZoomedImage->size(), QSize(room.width() - 100, room.height()));
        // The range is the picture's height minus the visible height: (room + 300) - room = 300.
        QCOMPARE(f->frame->VertScrollBar->maximum(), 300);
        // The bar sits against the picture's right edge, not at the edge of the window.
        QCOMPARE(f->frame->VertScrollBar->x(), f->frame->ZoomedImage->x() + f->frame->ZoomedImage->width());
        f->frame->VertScrollBar->setValue(300);
        QCOMPARE(State().viewOriginY(), 300);
        // The bottom rows now sit at the bottom of the picture.
        QCOMPARE(ViewPixel(0, room.height() - 1)[1], uint8_t(room.height() + 299));

        // Wider than the room: both bars.
        Open(WritePicture(f->dir, "wide.bmp", GradientPicture(room.width() + 200, room.height() - 100)));
        QVERIFY(f->frame->HorzScrollBar->isVisible() && f->frame->VertScrollBar->isVisible());
        // The horizontal bar takes 16 rows from the picture's own height, even though there were
        // 100 rows to spare below it. Those 16 hidden rows are what brings in the vertical bar,
        // which in turn takes 17 columns.
        QCOMPARE(f->frame->ZoomedImage->size(), QSize(room.width() - 17, room.height() - 100 - 16));
        // 200 columns beyond the room plus the 17 taken by the vertical bar.
        QCOMPARE(f->frame->HorzScrollBar->maximum(), 217);
        QCOMPARE(f->frame->VertScrollBar->maximum(), 16);

        // At a reduction of 3, position 5 is image column 15.
        Open(WritePicture(f->dir, "huge.bmp", GradientPicture(3 * room.width() + 300, 90)));
        f->frame->ZoomZoomOut->trigger();
        f->frame->ZoomZoomOut->trigger();
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 33%"));
        // Bar positions count screen pixels, so each one stands for as many image pixels as the
        // reduction factor: 5 * 3 = 15, and later 7 * 3 = 21.
        f->frame->HorzScrollBar->setValue(5);
        QCOMPARE(State().viewOriginX(), 15);
        f->frame->HorzScrollBar->setValue(7); // sets the origin, not adds to it
        QCOMPARE(State().viewOriginX(), 21);
    }

    // Scrolls to the far corner of a large picture and then opens a smaller one, for which the old
    // origin would lie too far right and down.
    void aSmallerImagePullsTheOriginBack() {
        Start();
        const QSize room = Available();
        Open(WritePicture(f->dir, "big.bmp", GradientPicture(room.width() + 400, room.height() + 400)));
        f->frame->HorzScrollBar->setValue(f->frame->HorzScrollBar->maximum());
        f->frame->VertScrollBar->setValue(f->frame->VertScrollBar->maximum());
        QVERIFY(State().viewOriginX() > 300);
        Open(WritePicture(f->dir, "smaller.bmp", GradientPicture(room.width() + 50, room.height() + 50)));
        const int right = f->frame->ZoomedImage->width() - 1;
        // The last image column lies at the picture's right edge, not beyond.
        QCOMPARE(ScreenColumnImage(right), room.width() + 50 - 1);
        QCOMPARE(f->frame->HorzScrollBar->value(), State().viewOriginX());
    }

    // The picture fits the window at every zoom used here, so the origin has nowhere to go and
    // stays at 0.
    void zoomKeepsTheMiddleOfTheView() {
        Start();
        Open(WritePicture(f->dir, "mid.bmp", GradientPicture(100, 80)));
        f->frame->ZoomZoomIn->trigger();
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 200%"));
        QCOMPARE(f->frame->ZoomedImage->size(), QSize(200, 160));
        QCOMPARE(State().viewOriginX(), 0);
        f->frame->ZoomZoomOut->trigger();
        f->frame->ZoomZoomOut->trigger();
        QCOMPARE(f->frame->ZoomedImage->size(), QSize(50, 40));
        // The gradient's blue byte is the column and its green byte the row. At 50 %, view pixel
        // (3, 2) is image pixel (6, 4), hence 6 and 4.
        QCOMPARE(ViewPixel(3, 2)[0], uint8_t(6)); // every second column and row
        QCOMPARE(ViewPixel(3, 2)[1], uint8_t(4));
    }

    // The picture overfills the window before and after the step, so the visible size stays the
    // same and only the origin moves.
    void zoomFromAScrolledViewKeepsItsMiddle() {
        Start();
        const QSize room = Available();
        Open(WritePicture(f->dir, "scrolled.bmp", GradientPicture(room.width() + 400, room.height() + 400)));
        f->frame->HorzScrollBar->setValue(100);
        f->frame->VertScrollBar->setValue(200);
        const int width = f->frame->ZoomedImage->width();
        const int height = f->frame->ZoomedImage->height();
        const int middleX = 100 + width / 2;
        const int middleY = 200 + height / 2;

        f->frame->ZoomZoomIn->trigger();

        // At 200 % the middle of the same visible area shows the same image pixel.
        QCOMPARE(State().viewOriginX(), middleX - width / 2 / 2);
        QCOMPARE(State().viewOriginY(), middleY - height / 2 / 2);
    }

    // A picture of one colour has no distance between its pixels to measure, so the value from the
    // picture before it stays in force and the threshold goes on using it.
    void aSingleColourPictureKeepsTheLargestDistance() {
        Start();
        Open(WritePicture(f->dir, "gradient.bmp", GradientPicture(30, 20)));
        const int gradient = State().maxColorDistance();
        // Makes sure the gradient's distance differs from the default; otherwise the next check
        // could not tell keeping the last value from going back to the default.
        QVERIFY(gradient != 195075);

        Bitmap grey(25, 15);
        for (int y = 0; y < 15; ++y) {
            std::memset(grey.ScanLine(y), 90, 3 * 25);
        }
        Open(WritePicture(f->dir, "grey.bmp", grey));
        QCOMPARE(State().maxColorDistance(), gradient);
        QCOMPARE(State().joinThreshold(), ComputeJoinThreshold(50, gradient));
        QCOMPARE(State().pixGroupCount(), 1);

        Bitmap blackAndWhite(2, 1);
        // Blackens only the first pixel. The second keeps the fill a new Bitmap starts with, which
        // has to be white for the distance to come out at 195075.
        std::memset(blackAndWhite.ScanLine(0), 0, 3);
        Open(WritePicture(f->dir, "bw.bmp", blackAndWhite));
        QCOMPARE(State().maxColorDistance(), 195075);
    }

    // Loading has to fail before anything is replaced: image, OutLine, pixel data and zoom are all
    // compared with their values from before the attempt.
    void aBadImageLeavesTheDocumentAsItWas() {
        Start();
        const QString good = WritePicture(f->dir, "good.bmp", GradientPicture(30, 20));
        Open(good);
        // Moves away from 100 % so that a zoom reset by the failed load would be noticed.
        f->frame->ZoomZoomIn->trigger();
        // A copy, not a reference, so the later comparison is against the OutLine as it was before
        // the failure.
        const Bitmap outLineBefore = *State().outLineImage();
        QFile text(f->dir.filePath("notes.jpg"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();

        // Queues the answer to the file question the open command is about to ask. Without it the
        // command would have no path to work with.
        f->seams->paths.push_back(text.fileName());
        f->TriggerFromEventLoop(f->frame->FileOpenImage);

        QCOMPARE(f->errors.size(), 1);
        QVERIFY2(f->errors.constFirst().contains(text.fileName()), qPrintable(f->errors.constFirst()));
        // A bare message gets a full stop, while one that ends in a bracket is left as it is.
        QCOMPARE(ErrorBoxText("cannot read"), QStringLiteral("cannot read."));
        QCOMPARE(ErrorBoxText("cannot read (bad header)"), QStringLiteral("cannot read (bad header)"));
        QCOMPARE(*State().colorImage(), GradientPicture(30, 20));
        QCOMPARE(*State().outLineImage(), outLineBefore);
        // One entry per pixel: 30 * 20 = 600.
        QCOMPARE(State().richPixels().size(), std::size_t(600));
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 200%"));
        QCOMPARE(f->frame->ZoomedImage->size(), QSize(60, 40));
        QVERIFY(State().imageLoaded());
    }

    // Starts the window twice, first with a project that exists and then with one that doesn't.
    // The space in the first name checks that the argument is taken whole.
    void opensTheProjectNamedOnTheCommandLine() {
        const Bitmap picture = GradientPicture(12, 9);
        // One entry per pixel, row after row, so pixel (x, y) is at y * 12 + x. The size must
        // match the width and height given to the writer.
        std::vector<RichPixel> pixels(12 * 9);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 12; ++x) {
                RichPixel& p = pixels[y * 12 + x];
                p.blue = picture.ScanLine(y)[3 * x];
                p.green = picture.ScanLine(y)[3 * x + 1];
                p.red = picture.ScanLine(y)[3 * x + 2];
                // Splits the picture into two groups down the middle: columns 0 to 5 and columns 6
                // to 11.
                p.group = x < 6 ? 0 : 1;
            }
        }
        const QString path = f->dir.filePath("with space.dvl");
        QCOMPARE(WriteProjectFile(path.toStdString(), 1, 12, 9, pixels, 50), ProjectWriteStatus::Written);

        Start({path});
        QVERIFY(State().imageLoaded());
        QCOMPARE(f->frame->FilePanel->text(), path);
        QCOMPARE(*State().colorImage(), picture);
        QVERIFY(f->seams->messages.empty());
        // Closes the first window so the second Start begins without the loaded project. The
        // message list belongs to the fixture and lives on, which is why it was checked to be
        // empty just before.
        f->frame.reset();

        Start({f->dir.filePath("missing.dvl")});
        QCOMPARE(f->seams->messages.size(), std::size_t(1));
        QCOMPARE(f->seams->messages[0].text, QStringLiteral("Cannot open Dravolin! file for reading"));
        QVERIFY(!State().imageLoaded());
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        // The name that failed is not kept: the next Save must not write over that file.
        QCOMPARE(State().outLineFileName(), QStringLiteral("Untitled.dvl"));
    }

    void theWheelScrollsAndCtrlWheelZoomsAtThePointer() {
        Start();
        const QSize room = Available();
        Open(WritePicture(f->dir, "big.bmp", GradientPicture(room.width() + 300, room.height() + 300)));
        PictureView* picture = f->frame->ZoomedImage;
        // Sends the event straight to the picture. The pixel delta is left empty, so the view has
        // only the angle to go by; 120 is one notch of an ordinary wheel.
        const auto wheel = [picture](QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers) {
            QWheelEvent event(at, picture->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(picture, &event);
        };
        wheel({50, 50}, {0, -120}, Qt::NoModifier); // one notch down
        // One notch scrolls by a tenth of the visible height, and with Shift by a tenth of the
        // visible width.
        QCOMPARE(State().viewOriginY(), picture->height() / 10);
        QCOMPARE(State().viewOriginX(), 0);
        wheel({50, 50}, {0, -120}, Qt::ShiftModifier); // sideways
        QCOMPARE(State().viewOriginX(), picture->width() / 10);

        // Ctrl+wheel: the image point under the pointer stays under it.
        const QPoint at(70, 60);
        // At 100 % the image column under the pointer is the origin plus the pointer's position.
        // At 200 % the pointer's offset counts half, so with an origin of 60 the column is 130 and
        // the new origin 130 - 35 = 95.
        const int x = State().viewOriginX() + at.x();
        const int y = State().viewOriginY() + at.y();
        wheel(at, {0, 120}, Qt::ControlModifier);
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 200%"));
        QCOMPARE(State().viewOriginX() + at.x() / 2, x);
        QCOMPARE(State().viewOriginY() + at.y() / 2, y);
        wheel(at, {0, -120}, Qt::ControlModifier);
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 100%"));
        QCOMPARE(State().viewOriginX() + at.x(), x);

        // A pinch of more than a quarter is one step.
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at,
                                  at, picture->mapToGlobal(at), 0.3, {}, {});
        QCoreApplication::sendEvent(picture, &pinch);
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 200%"));
    }

    // Covers moving the view without scroll bars or wheel: dragging with the middle button first,
    // then the keyboard, with each key starting from where the last one left the origin.
    void theMiddleButtonAndTheKeysMoveThePicture() {
        Start();
        const QSize room = Available();
        Open(WritePicture(f->dir, "big.bmp", GradientPicture(room.width() + 300, room.height() + 300)));
        f->SendMouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, {100, 100});
        // A move event names no button of its own; the held one is given in the button state. The
        // hand goes 30 left and 20 up, so the origin grows by 30 and 20.
        f->SendMouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, {70, 80});
        f->SendMouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, {70, 80});
        QCOMPARE(State().viewOriginX(), 30); // the picture follows the hand
        QCOMPARE(State().viewOriginY(), 20);
        QVERIFY(State().richPixels()[0].editState == esAuto); // and nothing was painted

        PictureView* picture = f->frame->ZoomedImage;
        // The picture takes the focus through Tab but not through a click, so painting on it
        // leaves the focus where it was.
        QCOMPARE(picture->focusPolicy(), Qt::TabFocus);
        QTest::keyClick(picture, Qt::Key_Down);
        QCOMPARE(State().viewOriginY(), 20 + picture->height() / 10);
        QTest::keyClick(picture, Qt::Key_PageDown);
        // An arrow key moves by a tenth of the visible size and a page key by a quarter, and the
        // second adds to the first.
        QCOMPARE(State().viewOriginY(), 20 + picture->height() / 10 + picture->height() / 4);
        QTest::keyClick(picture, Qt::Key_End);
        QCOMPARE(f->frame->VertScrollBar->value(), f->frame->VertScrollBar->maximum());
        // Home resets both directions, not just the vertical one that End is checked for.
        QTest::keyClick(picture, Qt::Key_Home);
        QCOMPARE(State().viewOriginX(), 0);
        QCOMPARE(State().viewOriginY(), 0);
        QTest::keyClick(picture, Qt::Key_Right);
        QCOMPARE(State().viewOriginX(), picture->width() / 10);
    }

    void assistiveTechnologyReadsWhatIsShown() {
        Start();
        // Asks for the name through Qt's accessibility interface, the way a screen reader would,
        // instead of reading the widget's own property.
        const auto name = [](QObject* object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        QCOMPARE(name(f->frame->ZoomPanel), QStringLiteral("Zoom: 100%"));
        QCOMPARE(name(f->frame->FilePanel), QStringLiteral("Untitled.dvl"));
        Open(WritePicture(f->dir, "small.bmp", GradientPicture(30, 20)));
        // A brush stroke counts as an edit, which adds the star to the file name and must reach
        // the accessible name as well.
        f->Stroke(3, 3);
        f->frame->ZoomZoomIn->trigger();
        QCOMPARE(name(f->frame->ZoomPanel), QStringLiteral("Zoom: 200%"));
        QCOMPARE(name(f->frame->FilePanel), QStringLiteral("Untitled.dvl*"));
        for (QToolButton* button : f->frame->ToolBar1->findChildren<QToolButton*>()) {
            if (!button->objectName().startsWith(QLatin1String("qt_"))) {
                QVERIFY2(!name(button).isEmpty(), qPrintable(button->objectName()));
                // An ampersand in a caption only marks the shortcut letter and would be read aloud
                // if it stayed in the name.
                QVERIFY2(!name(button).contains(QLatin1Char('&')), qPrintable(name(button)));
            }
        }
        for (QAction* item : f->frame->menuBar()->findChildren<QAction*>()) {
            // Separators have no text, and entries that open a submenu are left out, so only real
            // commands are checked.
            if (!item->isSeparator() && item->menu() == nullptr) {
                QVERIFY2(!item->text().isEmpty(), qPrintable(item->objectName()));
            }
        }
        // Tab reaches the box, the toolbar and the picture.
        const QWidget* reached[] = {f->frame->SensitivityEdit, f->frame->findChild<QToolButton*>("OpenImageButton"),
                                    f->frame->ZoomedImage};
        for (const QWidget* widget : reached) {
            QVERIFY2(widget->focusPolicy() & Qt::TabFocus, qPrintable(widget->objectName()));
        }
    }

    // Renders the picture as a screen with two device pixels per unit would show it, at 100 % and
    // again at 200 %.
    void onADenseScreenPicturePixelsAreExactSquaresAndIconsSharp() {
        Start();
        Open(WritePicture(f->dir, "small.bmp", GradientPicture(40, 30)));
        PictureView* picture = f->frame->ZoomedImage;
        for (int zoomSteps = 0; zoomSteps < 2; ++zoomSteps) {
            // Built anew in each pass, because the widget's size changes with the zoom.
            QImage dense(picture->size() * 2, QImage::Format_RGB32);
            dense.setDevicePixelRatio(2);
            // Starts out red so that a device pixel the widget failed to paint differs from the
            // expected colour.
            dense.fill(Qt::red);
            picture->render(&dense);
            const Bitmap& view = *State().viewImage();
            for (int y = 0; y < view.Height(); y += 3) {
                for (int x = 0; x < view.Width(); x += 5) {
                    const uint8_t* at = view.ScanLine(y) + 3 * x;
                    // The view stores blue first, while qRgb takes red first.
                    const QRgb expected = qRgb(at[2], at[1], at[0]);
                    // Counts through the 2 by 2 block of one view pixel: d % 2 is the column and d
                    // / 2 the row. View pixel (5, 3) covers device pixels (10, 6), (11, 6), (10,
                    // 7) and (11, 7).
                    for (int d = 0; d < 4; ++d) {
                        QCOMPARE(dense.pixel(2 * x + d % 2, 2 * y + d / 2), expected);
                    }
                }
            }
            f->frame->ZoomZoomIn->trigger();
        }
        // The toolbar's images are drawn for the screen's density, not enlarged.
        const QPixmap icon = f->frame->findChild<QToolButton*>("OpenImageButton")->icon().pixmap(QSize(16, 16), 2.0);
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(icon.devicePixelRatio(), 2.0);
    }

    // Each row gives the arguments without the program's name, the action they lead to and the
    // project that is kept. The first plain name wins, everything after -- is a name, and an
    // unknown option leaves the project empty even when a name follows it.
    void readsTheCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("project");
        using Action = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << int(Action::Run) << QString();
        QTest::newRow("a project") << QStringList{"a b.dvl"} << int(Action::Run) << "a b.dvl";
        QTest::newRow("first of two") << QStringList{"a.dvl", "b.dvl"} << int(Action::Run) << "a.dvl";
        QTest::newRow("existing file named like an option") << QStringList{"-existing.dvl"} << int(Action::Run) << "-existing.dvl";
        QTest::newRow("after --") << QStringList{"--", "--help"} << int(Action::Run) << "--help";
        // The option's value must be skipped together with it, or "offscreen" would be taken for
        // the project.
        QTest::newRow("Qt's own option and its value") << QStringList{"-platform", "offscreen", "p.dvl"} << int(Action::Run) << "p.dvl";
        QTest::newRow("Qt's option with =") << QStringList{"-style=fusion", "p.dvl"} << int(Action::Run) << "p.dvl";
        QTest::newRow("lone dash is a name") << QStringList{"-"} << int(Action::Run) << "-";
        QTest::newRow("help") << QStringList{"p.dvl", "--help"} << int(Action::Help) << "p.dvl";
        QTest::newRow("version") << QStringList{"-v"} << int(Action::Version) << QString();
        QTest::newRow("unknown") << QStringList{"--bogus", "p.dvl"} << int(Action::Usage) << QString();
        QTest::newRow("missing file named like an option") << QStringList{"-missing.dvl"} << int(Action::Usage) << QString();
    }

    void readsTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, project);
        // The check for an existing file is passed in as a function, so no files are needed on
        // disk. Only -existing.dvl counts as present, which is what separates it from -missing.dvl
        // in the rows above.
        const CommandLine line = ParseCommandLine(
            arguments, [](const QString& path) { return path == QLatin1String("-existing.dvl"); });
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.project, project);
        if (line.action == CommandLine::Action::Usage) {
            // Holds because the rows that end in Usage put the unknown option first. A new row of
            // that kind has to do the same.
            QCOMPARE(line.unknownOption, arguments.constFirst());
            QVERIFY(!UsageLine(line.unknownOption).contains(QLatin1Char('\n')));
        }
    }

    // The page step and the distance actually paged are two different numbers, and both are pinned
    // here.
    void aTrackClickPagesByAQuarterAndTheThumbShowsTheVisiblePart() {
        Start();
        const QSize room = Available();
        Open(WritePicture(f->dir, "paged.bmp", GradientPicture(room.width() - 100, 4 * room.height())));
        QScrollBar* bar = f->frame->VertScrollBar;
        const int visible = f->frame->ZoomedImage->height();
        // With a room of 400 the bar's maximum is 1200 and the step 1201 * 400 / 1600 = 300 after
        // rounding down. Paging nevertheless moves by 400 / 4 = 100, so the slider's usual page
        // action must be overridden.
        QCOMPARE(bar->pageStep(), (bar->maximum() + 1) * visible / (4 * room.height()));
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(bar->value(), visible / 4);
        QCOMPARE(State().viewOriginY(), visible / 4);
        // One page forward and one back must land on the same position again.
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(bar->value(), visible / 4);
    }

    void theToolbarCannotBeHidden() {
        Start();
        // QMainWindow would otherwise build a menu with an entry to hide each toolbar; a null menu
        // turns that off.
        QVERIFY(f->frame->createPopupMenu() == nullptr);
        // The event is sent as a right click on the toolbar would send it, and it must neither
        // hide the bar nor leave a popup open.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), f->frame->ToolBar1->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(f->frame->ToolBar1, &event);
        QVERIFY(f->frame->ToolBar1->isVisible());
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }

    void windowsKeepTheirOwnTitles() {
        // A display name would be appended to every window's title on X11 ("Notice — Dravolin!").
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        Start();
        QCOMPARE(f->frame->windowTitle(), QStringLiteral("Dravolin!"));
    }

    // The exception has to be caught before it passes back through Qt's signal code. If it came
    // out of trigger(), the checks after it would not be reached.
    void aFailingCommandIsShownAndStopsAtItsSignal() {
        Start();
        Open(WritePicture(f->dir, "small.bmp", GradientPicture(12, 9)));
        // The export's target is a folder: writing it throws inside the handler.
        f->seams->paths.push_back(f->dir.path());
        f->frame->FileSaveBMP->trigger(); // straight through QAction::triggered, no event loop
        QCOMPARE(f->errors.size(), 1);
        QVERIFY2(f->errors.constFirst().contains(f->dir.path()), qPrintable(f->errors.constFirst()));
        // A failed export leaves the loaded picture in place.
        QVERIFY(State().imageLoaded());
    }

  private:
    // Adds the origin to a screen column without scaling, so it holds at 100 % only.
    int ScreenColumnImage(int screenX) const { return screenX + State().viewOriginX(); }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    // The application object must exist before any widget is made, and being declared first it
    // also outlives the test object.
    dravolin::DravolinApplication application(argc, argv);
    dravolin::MainWindowTest test;
    // The return value is the number of failed tests, so the process ends with 0 only when all
    // pass. The arguments are handed on so that single tests can be picked by name.
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
