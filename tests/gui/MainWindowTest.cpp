// The main window driven through its real widgets, offscreen.

#include "FrameTestSupport.h"
#include "io/ProjectFile.h"
#include "segment/JoinThreshold.h"
#include "view/PictureView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace dravolin {

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    std::shared_ptr<ScriptedSeams> seams;
    std::unique_ptr<TApplicationFrame> frame;
    QStringList errors;
    QTemporaryDir dir;

    FrameInspector State() const { return FrameInspector(*frame); }

    void Start(const QStringList& arguments = {}) {
        frame = std::make_unique<TApplicationFrame>(seams, arguments);
        frame->resize(640, 480);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }

    QSize Available() const {
        const QWidget* area = frame->findChild<QWidget*>(QStringLiteral("ViewArea"));
        return {area->width() - 8, area->height() - 12};
    }

    // Opens a picture through the command and its dialog.
    void Open(const QString& path) {
        seams->paths.push_back(path);
        frame->FileOpenImage->trigger();
    }

    // Runs an action as the event loop would, so an error reaches the application's error box.
    void TriggerFromEventLoop(QAction* action) {
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

    // The view picture's pixel (x, y): blue, green, red.
    std::array<uint8_t, 3> ViewPixel(int x, int y) const {
        const uint8_t* at = State().viewImage()->ScanLine(y) + 3 * x;
        return {at[0], at[1], at[2]};
    }

  private slots:
    void init() {
        seams = std::make_shared<ScriptedSeams>();
        errors.clear();
        DravolinApplication::showError = [this](const QString& message) { errors << message; };
    }

    void cleanup() { frame.reset(); }

    void startsWithTheDefaults() {
        Start();
        const FrameInspector s = State();
        QCOMPARE(frame->windowTitle(), QStringLiteral("Dravolin!"));
        QCOMPARE(frame->size(), QSize(640, 480));
        QCOMPARE(frame->minimumSize(), QSize(185, 150));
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
        QCOMPARE(s.maxColorDistance(), 195075);
        QCOMPARE(s.fileVersion(), 1);

        QCOMPARE(frame->SensitivityEdit->text(), QStringLiteral("50"));
        QCOMPARE(frame->ZoomPanel->text(), QStringLiteral("Zoom: 100%"));
        QCOMPARE(frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        QVERIFY(frame->EditSelectDraw->isChecked() && !frame->EditSelectErase->isChecked());
        QVERIFY(frame->EditDrawButton->isChecked() && !frame->EditEraseButton->isChecked());
        QVERIFY(!frame->EditSelectDrawMode->isChecked() && !frame->EditSelectEraseMode->isChecked());
        QVERIFY(frame->EditSelectMediumBrush->isChecked() && frame->EditMediumBrushButton->isChecked());
        QVERIFY(!frame->EditFineBrushButton->isChecked() && !frame->EditCoarseBrushButton->isChecked());
        QVERIFY(frame->ViewSelectImageWithOutLine->isChecked() && frame->ViewImageWithOutLineButton->isChecked());
        QVERIFY(!frame->ViewImageAloneButton->isChecked() && !frame->ViewOutLineAloneButton->isChecked());
        QVERIFY(!frame->HorzScrollBar->isVisible() && !frame->VertScrollBar->isVisible());
        QCOMPARE(frame->ZoomedImage->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(frame->ZoomedImage->cursor().hotSpot(), QPoint(0, 0));
        QVERIFY(seams->messages.empty());
    }

    void laysOutEveryCommandWithItsNameCaptionAndHint() {
        Start();
        const QStringList menuItems = {"Openimage1", "OpenOutLine1", "SaveOutLine1", "SaveOutLineAs1",
                                       "PrintOutLine1", "SaveOutLineasBMP1", "NewOutLine1", "Exit1",
                                       "AutoOutLine1", "LessAutoOutLine1", "ClearEdits1", "EditSelectDraw",
                                       "EditSelectErase", "FineBrush1", "MediumBrush1", "CoarseBrush1",
                                       "AutoCleanUp1", "ViewImageAloneAction", "ViewImageWithOutLineAction",
                                       "ViewOutLineAlone1", "N1x1", "N2x1", "Contents1", "Index1", "About1"};
        for (const QString& name : menuItems) {
            QVERIFY2(frame->findChild<QAction*>(name) != nullptr, qPrintable(name));
        }
        QCOMPARE(frame->findChild<QAction*>("AutoOutLine1")->text(), QStringLiteral("Increase AutoOutLine"));
        QCOMPARE(frame->findChild<QAction*>("ViewImageWithOutLineAction")->text(), QStringLiteral("Image &With OutLine"));
        QCOMPARE(frame->FileOpenImage->text(), QStringLiteral("Open &Image"));
        QCOMPARE(frame->FileOpenImage->toolTip(), QStringLiteral("Get image from file"));
        QCOMPARE(frame->Action1->text(), QStringLiteral("Action1"));
        QCOMPARE(frame->findChild<QToolButton*>("ToolButton22")->toolTip(), QStringLiteral("About Dravolin!..."));
        QCOMPARE(frame->findChild<QToolButton*>("EditAutoCleanUpButton")->toolTip(),
                 QStringLiteral("Automatically clean up OutLine"));
        QCOMPARE(frame->SensitivityEdit->toolTip(), QStringLiteral("AutoOutLine sensitivity"));
        QCOMPARE(frame->SensitivityEdit->maxLength(), 3);
        QCOMPARE(frame->ZoomPanel->width(), 100);
        QCOMPARE(frame->FilePanel->width(), 200);

        // The toolbar, left to right, with the sensitivity box between More and Less.
        QStringList order;
        for (QObject* child : frame->ToolBar1->children()) {
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->objectName().isEmpty() &&
                                                              widget->parent() == frame->ToolBar1 &&
                                                              !widget->objectName().startsWith("qt_")) {
                order << widget->objectName();
            }
        }
        const int more = order.indexOf("ToolButton8");
        QCOMPARE(order.at(more + 1), QStringLiteral("SensitivityEdit"));
        QCOMPARE(order.at(more + 2), QStringLiteral("ToolButton15"));
        QCOMPARE(order.constFirst(), QStringLiteral("OpenImageButton"));
        QCOMPARE(order.constLast(), QStringLiteral("ToolButton22"));

        // Every control can be found by assistive technology.
        for (QToolButton* button : frame->ToolBar1->findChildren<QToolButton*>()) {
            if (button->objectName().startsWith("qt_")) {
                continue;
            }
            QVERIFY2(!button->accessibleName().isEmpty() || !button->text().isEmpty(),
                     qPrintable(button->objectName()));
        }
        QVERIFY(!frame->SensitivityEdit->accessibleName().isEmpty());
        QVERIFY(!frame->ZoomedImage->accessibleName().isEmpty());
        QVERIFY(!frame->HorzScrollBar->accessibleName().isEmpty());
        QVERIFY(!frame->VertScrollBar->accessibleName().isEmpty());
    }

    void toggleCommandsMoveTheirMarksOnce() {
        Start();
        QAction* eraseItem = frame->EditSelectErase;
        eraseItem->trigger();
        QVERIFY(State().eraseMode());
        QVERIFY(eraseItem->isChecked() && !frame->EditSelectDraw->isChecked());
        QVERIFY(frame->EditEraseButton->isChecked() && !frame->EditDrawButton->isChecked());
        eraseItem->trigger(); // again: nothing changes
        QVERIFY(State().eraseMode() && eraseItem->isChecked() && frame->EditEraseButton->isChecked());
        QTest::mouseClick(frame->EditDrawButton, Qt::LeftButton);
        QVERIFY(!State().eraseMode() && frame->EditSelectDraw->isChecked() && frame->EditDrawButton->isChecked());

        frame->findChild<QAction*>("CoarseBrush1")->trigger();
        QCOMPARE(State().brushRadius(), 4);
        QVERIFY(frame->EditSelectCoarseBrush->isChecked() && frame->EditCoarseBrushButton->isChecked());
        QVERIFY(!frame->EditMediumBrushButton->isChecked());
        frame->findChild<QAction*>("CoarseBrush1")->trigger();
        QVERIFY(frame->EditSelectCoarseBrush->isChecked() && frame->findChild<QAction*>("CoarseBrush1")->isChecked());
        QTest::mouseClick(frame->EditFineBrushButton, Qt::LeftButton);
        QCOMPARE(State().brushRadius(), 0);

        for (QAction* item : {frame->findChild<QAction*>("ViewOutLineAlone1"), frame->findChild<QAction*>("ViewOutLineAlone1")}) {
            item->trigger();
            QCOMPARE(State().viewMode(), vmOutLineAlone);
            QVERIFY(item->isChecked() && frame->ViewOutLineAloneButton->isChecked());
            QVERIFY(!frame->ViewSelectImageWithOutLine->isChecked() && !frame->ViewImageWithOutLineButton->isChecked());
        }
    }

    void zoomStepsShowTheirPercentages() {
        Start();
        const auto percent = [this] { return frame->ZoomPanel->text(); };
        frame->ZoomZoomIn->trigger();
        QCOMPARE(percent(), QStringLiteral("Zoom: 200%"));
        frame->ZoomZoomOut->trigger();
        frame->ZoomZoomOut->trigger();
        QCOMPARE(percent(), QStringLiteral("Zoom: 50%"));
        frame->ZoomZoomOut->trigger();
        QCOMPARE(percent(), QStringLiteral("Zoom: 33%"));
        for (int i = 0; i < 98; ++i) {
            frame->ZoomZoomOut->trigger();
        }
        QCOMPARE(State().zoomFactor(), 101);
        QCOMPARE(percent(), QStringLiteral("Zoom: 1%"));
        for (int i = 0; i < 100; ++i) {
            frame->ZoomZoomIn->trigger();
        }
        QCOMPARE(percent(), QStringLiteral("Zoom: 100%"));
        QVERIFY(!State().zoomMagnifies()); // 100 %, reached from below
        QCOMPARE(State().zoomFactor(), 1);
    }

    void opensAnImageAndComposesEachViewMode() {
        Start();
        const Bitmap picture = GradientPicture(60, 40);
        const QString path = WritePicture(dir, "small.bmp", picture);
        Open(path);
        const FrameInspector s = State();
        QVERIFY(s.imageLoaded());
        QCOMPARE(s.imageFileName(), path);
        QCOMPARE(*s.colorImage(), picture);
        QCOMPARE(frame->SensitivityEdit->text(), QStringLiteral("50"));
        QCOMPARE(s.joinThreshold(), ComputeJoinThreshold(50, s.maxColorDistance()));
        QCOMPARE(frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        QCOMPARE(frame->ZoomedImage->size(), QSize(60, 40));
        QVERIFY(!frame->HorzScrollBar->isVisible() && !frame->VertScrollBar->isVisible());

        // Image with OutLine: the bytes of image AND OutLine.
        const Bitmap& outLine = *s.outLineImage();
        for (int y = 0; y < 40; y += 7) {
            for (int x = 0; x < 60; x += 5) {
                const std::array<uint8_t, 3> shown = ViewPixel(x, y);
                for (int b = 0; b < 3; ++b) {
                    QCOMPARE(shown[b], uint8_t(picture.ScanLine(y)[3 * x + b] & outLine.ScanLine(y)[3 * x + b]));
                }
            }
        }
        frame->ViewSelectOutLineAlone->trigger();
        QCOMPARE(ViewPixel(10, 10)[0], outLine.ScanLine(10)[30]);
        frame->ViewSelectImageAlone->trigger();
        QCOMPARE(ViewPixel(10, 10)[2], picture.ScanLine(10)[32]);
    }

    void scrollBarsHugThePictureAndMoveTheOrigin() {
        Start();
        const QSize room = Available();
        // Taller than the room, narrow enough for the vertical bar beside it.
        Open(WritePicture(dir, "tall.bmp", GradientPicture(room.width() - 100, room.height() + 300)));
        QVERIFY(frame->VertScrollBar->isVisible());
        QVERIFY(!frame->HorzScrollBar->isVisible());
        QCOMPARE(frame->ZoomedImage->size(), QSize(room.width() - 100, room.height()));
        QCOMPARE(frame->VertScrollBar->maximum(), 300);
        QCOMPARE(frame->VertScrollBar->x(), frame->ZoomedImage->x() + frame->ZoomedImage->width());
        frame->VertScrollBar->setValue(300);
        QCOMPARE(State().viewOriginY(), 300);
        // The bottom rows now sit at the bottom of the picture.
        QCOMPARE(ViewPixel(0, room.height() - 1)[1], uint8_t(room.height() + 299));

        // Wider than the room: both bars.
        Open(WritePicture(dir, "wide.bmp", GradientPicture(room.width() + 200, room.height() - 100)));
        QVERIFY(frame->HorzScrollBar->isVisible() && frame->VertScrollBar->isVisible());
        QCOMPARE(frame->ZoomedImage->size(), QSize(room.width() - 17, room.height() - 100 - 16));
        QCOMPARE(frame->HorzScrollBar->maximum(), 217);
        QCOMPARE(frame->VertScrollBar->maximum(), 16);

        // At a reduction of 3, position 5 is image column 15.
        Open(WritePicture(dir, "huge.bmp", GradientPicture(3 * room.width() + 300, 90)));
        frame->ZoomZoomOut->trigger();
        frame->ZoomZoomOut->trigger();
        QCOMPARE(frame->ZoomPanel->text(), QStringLiteral("Zoom: 33%"));
        frame->HorzScrollBar->setValue(5);
        QCOMPARE(State().viewOriginX(), 15);
    }

    void aSmallerImagePullsTheOriginBack() {
        Start();
        const QSize room = Available();
        Open(WritePicture(dir, "big.bmp", GradientPicture(room.width() + 400, room.height() + 400)));
        frame->HorzScrollBar->setValue(frame->HorzScrollBar->maximum());
        frame->VertScrollBar->setValue(frame->VertScrollBar->maximum());
        QVERIFY(State().viewOriginX() > 300);
        Open(WritePicture(dir, "smaller.bmp", GradientPicture(room.width() + 50, room.height() + 50)));
        const int right = frame->ZoomedImage->width() - 1;
        // The last image column lies at the picture's right edge, not beyond.
        QCOMPARE(ScreenColumnImage(right), room.width() + 50 - 1);
        QCOMPARE(frame->HorzScrollBar->value(), State().viewOriginX());
    }

    void zoomKeepsTheMiddleOfTheView() {
        Start();
        Open(WritePicture(dir, "mid.bmp", GradientPicture(100, 80)));
        frame->ZoomZoomIn->trigger();
        QCOMPARE(frame->ZoomPanel->text(), QStringLiteral("Zoom: 200%"));
        QCOMPARE(frame->ZoomedImage->size(), QSize(200, 160));
        QCOMPARE(State().viewOriginX(), 0);
        frame->ZoomZoomOut->trigger();
        frame->ZoomZoomOut->trigger();
        QCOMPARE(frame->ZoomedImage->size(), QSize(50, 40));
        QCOMPARE(ViewPixel(3, 2)[0], uint8_t(6)); // every second column and row
        QCOMPARE(ViewPixel(3, 2)[1], uint8_t(4));
    }

    void aBadImageLeavesTheDocumentAsItWas() {
        Start();
        const QString good = WritePicture(dir, "good.bmp", GradientPicture(30, 20));
        Open(good);
        frame->ZoomZoomIn->trigger();
        const Bitmap outLineBefore = *State().outLineImage();
        QFile text(dir.filePath("notes.jpg"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();

        seams->paths.push_back(text.fileName());
        TriggerFromEventLoop(frame->FileOpenImage);

        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.constFirst().contains(text.fileName()), qPrintable(errors.constFirst()));
        QCOMPARE(ErrorBoxText("cannot read"), QStringLiteral("cannot read."));
        QCOMPARE(ErrorBoxText("cannot read (bad header)"), QStringLiteral("cannot read (bad header)"));
        QCOMPARE(*State().colorImage(), GradientPicture(30, 20));
        QCOMPARE(*State().outLineImage(), outLineBefore);
        QCOMPARE(State().richPixels().size(), std::size_t(600));
        QCOMPARE(frame->ZoomPanel->text(), QStringLiteral("Zoom: 200%"));
        QCOMPARE(frame->ZoomedImage->size(), QSize(60, 40));
        QVERIFY(State().imageLoaded());
    }

    void opensTheProjectNamedOnTheCommandLine() {
        const Bitmap picture = GradientPicture(12, 9);
        std::vector<RichPixel> pixels(12 * 9);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 12; ++x) {
                RichPixel& p = pixels[y * 12 + x];
                p.blue = picture.ScanLine(y)[3 * x];
                p.green = picture.ScanLine(y)[3 * x + 1];
                p.red = picture.ScanLine(y)[3 * x + 2];
                p.group = x < 6 ? 0 : 1;
            }
        }
        const QString path = dir.filePath("with space.dvl");
        QCOMPARE(WriteProjectFile(path.toStdString(), 1, 12, 9, pixels, 50), ProjectWriteStatus::Written);

        Start({path});
        QVERIFY(State().imageLoaded());
        QCOMPARE(frame->FilePanel->text(), path);
        QCOMPARE(*State().colorImage(), picture);
        QVERIFY(seams->messages.empty());
        frame.reset();

        Start({dir.filePath("missing.dvl")});
        QCOMPARE(seams->messages.size(), std::size_t(1));
        QCOMPARE(seams->messages[0].text, QStringLiteral("Cannot open Dravolin! file for reading"));
        QVERIFY(!State().imageLoaded());
        QCOMPARE(frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        QCOMPARE(State().outLineFileName(), dir.filePath("missing.dvl"));
    }

  private:
    int ScreenColumnImage(int screenX) const { return screenX + State().viewOriginX(); }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    dravolin::DravolinApplication application(argc, argv);
    dravolin::MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
