// Editing the OutLine with the mouse: the brush, Clear Manual Edits and AutoCleanUp.

#include "FrameTestSupport.h"
#include "app/PictureView.h"
#include "edit/Brush.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace dravolin {

namespace {

// A white picture with a dark grey square in the middle, whose border is automatic OutLine, and
// one black pixel in a corner, so that the square joins the white at sensitivity 1.
Bitmap Square(int size) {
    // Rows hold three bytes per pixel, so the memset below blackens pixel (0, 0) and nothing else.
    Bitmap picture(size, size);
    std::memset(picture.ScanLine(0), 0, 3);
    // For size 40 the square covers 10 to 29 both ways. Row 10 is then its top border, which is
    // why the tests probe (20, 10), while (5, 5) lies in the white.
    for (int y = size / 4; y < 3 * size / 4; ++y) {
        for (int x = size / 4; x < 3 * size / 4; ++x) {
            std::memset(picture.ScanLine(y) + 3 * x, 20, 3);
        }
    }
    return picture;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so no window,
// settings folder or edit passes from one case to the next.
class EditingTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<FrameFixture> f;

    PictureView* Picture() const { return f->frame->ZoomedImage; }

    // Takes image coordinates, not view coordinates. One byte of the three is read, which is
    // enough to tell black from white.
    bool Black(int x, int y) const { return f->State().outLineImage()->ScanLine(y)[3 * x] == 0; }
    // The pixels are one flat array, row after row: in a picture 60 wide, (10, 5) is entry 5 * 60
    // + 10 = 310. An image has to be open, since the width comes from it.
    EditState StateAt(int x, int y) const {
        const auto& pixels = f->State().richPixels();
        return EditState(pixels[y * f->State().colorImage()->Width() + x].editState);
    }

    // The points are in the view's coordinates and there must be at least one. A single point
    // gives a press and a release with no move between.
    void Drag(Qt::MouseButton button, const std::vector<QPoint>& points) { f->Drag(points, button); }

    // The path is queued as the scripted answer to the file dialog, so the picture goes through
    // the same command a user would choose.
    void Open(const Bitmap& picture) { f->Open(WritePicture(f->dir, "edit.bmp", picture)); }

  private slots:
    void init() {
        f = std::make_unique<FrameFixture>();
        f->Start();
        // The tests that check single pixels rely on this brush; those that need a wide stroke
        // select the coarse one after it.
        f->frame->EditSelectFineBrush->trigger();
    }
    // Destroys the window before the next init(). Otherwise the new fixture would be built while
    // the old one lives, and would record the old settings folder as its outer one.
    void cleanup() { f.reset(); }

    void aDragPaintsAtEachReportedPoint() {
        Open(Bitmap(60, 40));
        Drag(Qt::LeftButton, {{5, 5}, {10, 5}, {20, 7}});
        QVERIFY(Black(5, 5) && Black(10, 5) && Black(20, 7));
        QVERIFY(!Black(7, 5)); // nothing between the reported points
        QCOMPARE(StateAt(10, 5), esDrawn);

        // Over white that was never edited, the right button leaves no trace: the state stays
        // esAuto and does not become esErased.
        Drag(Qt::RightButton, {{30, 30}, {31, 30}});
        QVERIFY(!Black(30, 30) && !Black(31, 30));
        QCOMPARE(StateAt(30, 30), esAuto);
    }

    // Each preference, off (as without preferences) and on, through the Preferences dialog.
    void preferencesChangeTheBrushAndTheOpening_data() {
        QTest::addColumn<QString>("preference");
        QTest::addColumn<bool>("on");
        for (const char* preference : {"join", "keep", "fit"}) {
            QTest::addRow("%s off", preference) << QString::fromLatin1(preference) << false;
            QTest::addRow("%s on", preference) << QString::fromLatin1(preference) << true;
        }
    }

    void preferencesChangeTheBrushAndTheOpening() {
        QFETCH(QString, preference);
        QFETCH(bool, on);
        // At most one flag is true in a row, so a difference between "on" and "off" comes from
        // that preference alone.
        Preferences chosen;
        chosen.joinBrushPositions = on && preference == QLatin1String("join");
        chosen.keepStrokesOverLines = on && preference == QLatin1String("keep");
        chosen.fitNewPictures = on && preference == QLatin1String("fit");
        // Must be set before the trigger, because the scripted dialog returns it while the action
        // runs.
        f->seams->preferencesAnswer = chosen;
        f->frame->EditPreferences->trigger();
        QCOMPARE(Preferences::Load(), chosen); // kept for the next run

        if (preference == QLatin1String("join")) {
            Open(Bitmap(60, 40));
            Drag(Qt::LeftButton, {{5, 5}, {45, 25}}); // a fast move: two positions 40 apart
            int drawn = 0;
            // Counts the black pixels on the straight path. It is 40 across and 20 down, so it has
            // 40 + 1 = 41 pixels when joined; unjoined, just the two ends are black.
            WalkSegment(5, 5, 45, 25, [&](int32_t x, int32_t y) { drawn += Black(x, y) ? 1 : 0; });
            QCOMPARE(drawn, on ? 41 : 2);
        } else if (preference == QLatin1String("keep")) {
            Open(Square(40));
            QVERIFY(Black(20, 10)); // the square's top border, automatic
            // These pixels are black already. With the preference off they stay automatic and
            // vanish with the border; with it on they become esDrawn and survive.
            Drag(Qt::LeftButton, {{18, 10}, {19, 10}, {20, 10}, {21, 10}, {22, 10}}); // along it
            f->frame->SensitivityEdit->setText(QStringLiteral("1")); // the border goes
            QCOMPARE(Black(20, 10), on);
            QCOMPARE(StateAt(20, 10), on ? esDrawn : esAuto);
        } else {
            // The window is 640 wide in all. A third of 1900 is still about 633, while a quarter
            // is 475, hence the expected 25%.
            Open(GradientPicture(1900, 700));
            QCOMPARE(f->frame->ZoomPanel->text(), on ? QStringLiteral("Zoom: 25%") : QStringLiteral("Zoom: 100%"));
            QCOMPARE(f->frame->HorzScrollBar->isVisible(), !on);
        }
    }

    void preferencesCancelledChangeNothing() {
        // Built while the window of `f` is still open: its constructor redirects the settings, and
        // its destructor points them back to the folder of `f`.
        FrameFixture other; // its own settings folder
        Preferences before;
        before.fitNewPictures = true;
        // Saved once `other` has redirected the settings, so it lands in that folder, and before
        // Start(), so the window finds it there.
        before.Save();
        other.Start();
        other.seams->preferencesAnswer = std::nullopt;
        other.frame->EditPreferences->trigger();
        QCOMPARE(other.seams->preferencesAsked.back(), before); // the dialog starts from what was kept
        QCOMPARE(Preferences::Load(), before);
    }

    void aDragLeavingThePictureKeepsPainting() {
        Open(Bitmap(60, 40));
        f->frame->EditSelectCoarseBrush->trigger();
        // The coarse square reaches 4 pixels each way. At x = 57 it spans 53 to 61, cut off at 59,
        // and rows 16 to 24; at 61 it still overlaps the image, at 300 it misses it entirely.
        Drag(Qt::LeftButton, {{57, 20}, {61, 20}, {300, 20}});
        QVERIFY(Black(59, 20) && Black(59, 24)); // the part of the square inside the image
        QVERIFY(f->State().outLineEdited());
    }

    void theEditedMarkAppearsWhenTheButtonIsReleased() {
        Open(Bitmap(60, 40));
        // Sent one by one instead of through Drag(), to look at the panel while the button is
        // still down.
        f->SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
        f->SendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {6, 6});
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        f->SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {6, 6});
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl*"));
    }

    void drawnAutomaticBlackFollowsTheSensitivityWhileDrawnWhiteStays() {
        Open(Square(40));
        QVERIFY(Black(20, 10)); // the square's top border
        // One stroke over both cases: the first point is black already and stays esAuto, the
        // second turns from white to black and becomes esDrawn.
        Drag(Qt::LeftButton, {{20, 10}, {5, 5}});
        QCOMPARE(StateAt(20, 10), esAuto);
        QCOMPARE(StateAt(5, 5), esDrawn);
        f->frame->SensitivityEdit->setText(QStringLiteral("1")); // now everything joins
        QVERIFY(!Black(20, 10));
        QVERIFY(Black(5, 5));

        // Brings the automatic border back, so that the eraser has black to remove at (20, 10).
        f->frame->SensitivityEdit->setText(QStringLiteral("50"));
        f->frame->EditSelectEraseMode->trigger();
        Drag(Qt::LeftButton, {{20, 10}});
        QCOMPARE(StateAt(20, 10), esErased);
        // A different value makes the OutLine grow again; the erased pixel must stay white through
        // it.
        f->frame->SensitivityEdit->setText(QStringLiteral("60"));
        QVERIFY(!Black(20, 10));
    }

    void clearingAsksFirstAndRestoresTheAutomaticOutLine() {
        Open(Square(40));
        const Bitmap automatic = *f->State().outLineImage();
        Drag(Qt::LeftButton, {{5, 5}});
        // Answering No does not stop the clearing: the checks below find the automatic OutLine
        // back.
        f->seams->answers.push_back(FrameSeams::Answer::No);
        f->frame->EditClearManualEdits->trigger();
        QCOMPARE(f->seams->messages.size(), std::size_t(1));
        QCOMPARE(f->seams->messages[0].caption, QStringLiteral("Question"));
        QCOMPARE(*f->State().outLineImage(), automatic);
        QCOMPARE(StateAt(5, 5), esAuto);
        QVERIFY(f->State().outLineEdited()); // the clearing itself is a change to save
    }

    void autoCleanUpLeavesTheEditedMark() {
        Open(Bitmap(60, 40));
        f->frame->EditSelectCoarseBrush->trigger();
        Drag(Qt::LeftButton, {{20, 20}, {30, 20}});
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl*"));
        const auto blackCount = [this] {
            int count = 0;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 60; ++x) {
                    count += Black(x, y);
                }
            }
            return count;
        };
        // Each coarse square is 9 by 9 = 81 pixels. Centred at x = 20 and 30 they span 16 to 24
        // and 26 to 34, so none is counted twice.
        QCOMPARE(blackCount(), 2 * 81);
        f->frame->EditAutoCleanUp->trigger();
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl*"));
        QVERIFY(blackCount() < 10); // the two thick squares are thinned to short lines
    }

    void strokesHitThePixelsTheZoomMapsTo() {
        Open(Bitmap(300, 200));
        for (int i = 0; i < 3; ++i) {
            f->frame->ZoomZoomIn->trigger();
        }
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 400%"));
        // Read after zooming, since the origin belongs to the current view; at 400% the picture is
        // 1200 by 800, larger than the window.
        const int originX = f->State().viewOriginX();
        const int originY = f->State().viewOriginY();
        // At 400% the view position is divided by 4 and rounded down: 41 / 4 = 10 and 22 / 4 = 5.
        Drag(Qt::LeftButton, {{41, 22}});
        QVERIFY(Black(originX + 10, originY + 5));
        QCOMPARE(StateAt(originX + 10, originY + 5), esDrawn);

        // Five steps down from 400%: 300, 200, 100, 50, 33.
        for (int i = 0; i < 5; ++i) {
            f->frame->ZoomZoomOut->trigger();
        }
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 33%"));
        // When reduced, one view pixel stands for three image pixels each way, so view (17, 9) is
        // image (51, 27) past the origin.
        const int x = f->State().viewOriginX() + 3 * 17;
        const int y = f->State().viewOriginY() + 3 * 9;
        Drag(Qt::LeftButton, {{17, 9}});
        QVERIFY(Black(x, y));
    }

    void aClickAt200PercentBlackensWholeMagnifiedPixels() {
        Open(Bitmap(120, 90));
        f->frame->ZoomZoomIn->trigger();
        QCOMPARE(f->frame->ZoomPanel->text(), QStringLiteral("Zoom: 200%"));
        // Asked of the frame, so the loops below fit whatever size the selected brush has.
        const int radius = f->State().brushRadius();
        const int originX = f->State().viewOriginX();
        const int originY = f->State().viewOriginY();
        Drag(Qt::LeftButton, {{41, 23}}); // image pixel (origin + 20, origin + 11)

        // Every screen pixel of every brushed image pixel is black on screen, the right and
        // bottom halves of the last column and row included.
        const Bitmap& view = *f->State().viewImage();
        for (int y = 11 - radius; y <= 11 + radius; ++y) {
            for (int x = 20 - radius; x <= 20 + radius; ++x) {
                QVERIFY(Black(originX + x, originY + y));
                // Goes through the 2 by 2 block of one image pixel: s % 2 picks the column, s / 2
                // the row. For x = 20, y = 11 that is columns 40 and 41, rows 22 and 23. The view
                // image starts at the origin, so no origin is added here.
                for (int s = 0; s < 4; ++s) {
                    const int sx = 2 * x + s % 2;
                    const int sy = 2 * y + s / 2;
                    QVERIFY2(view.ScanLine(sy)[3 * sx] == 0, qPrintable(QStringLiteral("%1,%2").arg(sx).arg(sy)));
                }
            }
        }
    }

    void withoutAnImageTheBrushSaysSo() {
        Drag(Qt::LeftButton, {{5, 5}, {6, 6}});
        // The press and the move each report it; the release adds no message.
        QCOMPARE(f->seams->messages.size(), std::size_t(2));
        QCOMPARE(f->seams->messages[0].text, QStringLiteral("Please load a color image first"));
        QVERIFY(!f->State().outLineEdited());
    }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    // Must exist before the tests run, because init() creates widgets.
    dravolin::DravolinApplication application(argc, argv);
    dravolin::EditingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EditingTest.moc"
