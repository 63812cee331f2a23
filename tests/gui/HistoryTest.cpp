// Undo and redo, the edited mark that follows them, and the keys of every command.

#include "../engine/TestImages.h"
#include "FrameTestSupport.h"
#include "io/ProjectFile.h"
#include "app/SimplifyDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <QToolButton>

#include <array>
#include <functional>
#include <set>

namespace dravolin {

namespace {

// Dark rectangles on a light ground, with a little noise: groups, borders and a texture that
// every sensitivity step changes.
Bitmap Shapes(int width, int height) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool dark = (x / 12 + y / 9) % 3 == 0;
            const auto value = static_cast<uint8_t>((dark ? 60 : 200) + (x * 7 + y * 13) % 23);
            std::memset(picture.ScanLine(y) + 3 * x, value, 3);
            picture.ScanLine(y)[3 * x] = static_cast<uint8_t>(value / 2 + x);
        }
    }
    return picture;
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<FrameFixture> f;

    Document Now() const { return f->State().document().Clone(); }

    // The keyboard in the sensitivity box, its text selected, as a click into it leaves it.
    bool FocusTheBox() const {
        f->frame->activateWindow();
        if (!QTest::qWaitForWindowActive(f->frame.get())) {
            return false;
        }
        f->frame->SensitivityEdit->setFocus();
        f->frame->SensitivityEdit->selectAll();
        return true;
    }

    // The box shows the document's sensitivity, whichever way it got there.
    void CheckBoxShowsSensitivity() const {
        QCOMPARE(f->frame->SensitivityEdit->text(), QString::number(f->State().sensitivity()));
    }

    void Drag(const std::vector<QPoint>& points) { f->Drag(points); }

    void OpenShapes() { f->Open(WritePicture(f->dir, "shapes.bmp", Shapes(120, 90))); }

    bool Marked() const { return f->frame->FilePanel->text().endsWith(QLatin1Char('*')); }

    int BlackCount() const { return testing::BlackCount(*f->State().outLineImage()); }

  private slots:
    void init() {
        f = std::make_unique<FrameFixture>();
        f->Start();
    }
    void cleanup() { f.reset(); }

    void eachStepUndoesAndRedoesByteForByte_data() {
        QTest::addColumn<QString>("step");
        for (const char* step : {"brush stroke", "erasing stroke", "Clear Manual Edits", "AutoCleanUp",
                                 "typed sensitivity", "More AutoOutLine", "Less AutoOutLine", "New OutLine",
                                 "sensitivity on a project read as stored"}) {
            QTest::newRow(step) << QString::fromLatin1(step);
        }
    }

    void eachStepUndoesAndRedoesByteForByte() {
        QFETCH(QString, step);
        OpenShapes();
        f->frame->EditSelectCoarseBrush->trigger();
        Drag({{10, 10}, {40, 30}, {80, 50}}); // hand edits for the steps that act on them
        if (step == QLatin1String("sensitivity on a project read as stored")) {
            // Groups from the file, not grown here: undo must bring the stored numbers back.
            const QString path = f->dir.filePath("stored.dvl");
            std::vector<RichPixel> pixels = f->State().richPixels();
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                pixels[i].group = static_cast<int32_t>(i % 7);
            }
            WriteProjectFile(path.toStdString(), 1, 120, 90, pixels, 50);
            f->seams->answers.push_back(FrameSeams::Answer::No);
            f->seams->paths.push_back(path);
            f->frame->FileOpenOutLine->trigger();
        }
        const Document before = Now();
        f->seams->answers.push_back(FrameSeams::Answer::No); // to the question some steps ask
        const std::map<QString, std::function<void()>> run = {
            {"brush stroke", [this] { Drag({{100, 80}, {60, 20}}); }},
            {"erasing stroke", [this] { f->frame->EditSelectEraseMode->trigger(); Drag({{30, 20}, {50, 30}}); }},
            {"Clear Manual Edits", [this] { f->frame->EditClearManualEdits->trigger(); }},
            {"AutoCleanUp", [this] { f->frame->EditAutoCleanUp->trigger(); }},
            {"typed sensitivity", [this] { f->frame->SensitivityEdit->setText(QStringLiteral("83")); }},
            {"More AutoOutLine", [this] { f->frame->EditMoreAutoOutLine->trigger(); }},
            {"Less AutoOutLine", [this] { f->frame->EditLessAutoOutLine->trigger(); }},
            {"New OutLine", [this] { f->frame->FileNewOutLine->trigger(); }},
            {"sensitivity on a project read as stored", [this] { f->frame->EditLessAutoOutLine->trigger(); }},
        };
        run.at(step)();
        const Document after = Now();
        QVERIFY2(!(after == before), "the step changed nothing");

        f->frame->EditUndo->trigger();
        QVERIFY(Now() == before);
        CheckBoxShowsSensitivity();
        QCOMPARE(*f->State().viewImage(), *f->State().viewImage()); // shown at once (no crash)
        f->frame->EditRedo->trigger();
        QVERIFY(Now() == after);
        CheckBoxShowsSensitivity();
        f->frame->EditUndo->trigger();
        QVERIFY(Now() == before);
    }

    void theEditedMarkFollowsTheSavedState() {
        OpenShapes();
        QVERIFY(!f->frame->EditUndo->isEnabled());
        Drag({{10, 10}, {20, 20}});
        QVERIFY(Marked());
        f->seams->paths.push_back(f->dir.filePath("saved.dvl"));
        f->frame->FileSaveOutLine->trigger();
        QVERIFY(!Marked());
        Drag({{50, 50}, {60, 40}});
        QVERIFY(Marked());
        f->frame->EditUndo->trigger(); // back to the saved state
        QVERIFY(!Marked());
        f->frame->EditUndo->trigger(); // before the first stroke: not what the file holds
        QVERIFY(Marked());
        f->frame->EditRedo->trigger();
        QVERIFY(!Marked());
        f->frame->EditMoreAutoOutLine->trigger(); // a sensitivity is saved too: it marks
        QVERIFY(Marked());

        // The question is asked exactly when a stroke separates the document from its file.
        f->frame->EditUndo->trigger();
        f->frame->FileNewOutLine->trigger();
        QVERIFY(f->seams->messages.empty());
    }

    void aNewDocumentStartsANewHistory() {
        OpenShapes();
        Drag({{10, 10}, {30, 30}});
        f->seams->answers.push_back(FrameSeams::Answer::No);
        f->Open(WritePicture(f->dir, "other.bmp", Shapes(60, 40)));
        QVERIFY(!f->frame->EditUndo->isEnabled());
        QCOMPARE(f->State().history()->count(), 0);
        QVERIFY(!Marked());
    }

    void theOldestStepsDropOutPastTheMemoryLimit() {
        OpenShapes();
        f->frame->EditSelectCoarseBrush->trigger();
        const Document first = Now();
        Drag({{5, 5}, {30, 5}});
        const Document second = Now();
        Drag({{5, 25}, {30, 25}});
        Drag({{5, 45}, {30, 45}});
        QCOMPARE(f->State().history()->count(), 3);
        f->State().setHistoryLimit(1); // nothing fits: only the newest step is kept
        Drag({{5, 65}, {30, 65}});
        QCOMPARE(f->State().history()->count(), 1);
        f->frame->EditUndo->trigger();
        QVERIFY(!f->frame->EditUndo->isEnabled());
        QVERIFY(!(Now() == second) && !(Now() == first));
        QVERIFY(Marked()); // the saved state is gone from the history: the mark stays
        f->frame->EditRedo->trigger();
        QCOMPARE(f->State().history()->index(), 1);
    }

    void removeSpecksShowsEachValueAndKeepsOnlyWhatOkChose() {
        f->Open(WritePicture(f->dir, "specks.bmp", testing::SpecksPicture()));
        const Document full = Now();
        const int black = BlackCount();
        f->seams->specksPreviews = {40, 3};
        f->seams->specksAnswer = 40;
        f->frame->EditRemoveSpecks->trigger();
        QCOMPARE(f->seams->specksShown, (std::vector<int>{40, 3}));
        const int after = BlackCount();
        QVERIFY2(after < black, "specks were removed");
        QVERIFY(Marked()); // the size is saved with the project
        // Undo gives the full OutLine back, redo the cleaned one.
        const Document cleaned = Now();
        f->frame->EditUndo->trigger();
        QCOMPARE(BlackCount(), black);
        QVERIFY(Now().outLineImage() == full.outLineImage());
        f->frame->EditRedo->trigger();
        QVERIFY(Now().outLineImage() == cleaned.outLineImage());

        // A change of sensitivity applies it to the new OutLine; Cancel puts the earlier value back.
        f->frame->EditMoreAutoOutLine->trigger();
        const Bitmap regrown = *f->State().outLineImage();
        f->seams->specksPreviews = {0};
        f->seams->specksAnswer.reset();
        f->frame->EditRemoveSpecks->trigger();
        QCOMPARE(f->seams->specksAsked.back(), 40);
        QCOMPARE(*f->State().outLineImage(), regrown);

        // Kept in the project, and back when it is opened again.
        const QString path = f->dir.filePath("specks.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLineAs->trigger();
        f->seams->answers.push_back(FrameSeams::Answer::No);
        f->Open(WritePicture(f->dir, "other.bmp", Shapes(30, 20)));
        f->seams->paths.push_back(path);
        f->frame->FileOpenOutLine->trigger();
        QCOMPARE(*f->State().outLineImage(), regrown);
        f->seams->specksPreviews = {};
        f->seams->specksAnswer.reset();
        f->frame->EditRemoveSpecks->trigger();
        QCOMPARE(f->seams->specksAsked.back(), 40);
    }

    // Undo, redo or a change while the button is down: the stroke so far becomes a step, the
    // rest of it another, and the history stays whole.
    void commandsDuringAStrokeKeepTheHistoryWhole_data() {
        QTest::addColumn<QString>("command");
        for (const char* command : {"Undo", "Redo", "More AutoOutLine", "a press whose release was lost"}) {
            QTest::newRow(command) << QString::fromLatin1(command);
        }
    }

    void commandsDuringAStrokeKeepTheHistoryWhole() {
        QFETCH(QString, command);
        OpenShapes();
        f->frame->EditSelectCoarseBrush->trigger();
        const Document opened = Now();
        Drag({{10, 80}, {30, 80}}); // an earlier step, for the undo to reach
        f->SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {20, 20});
        f->SendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {40, 30});
        if (command == QLatin1String("a press whose release was lost")) {
            f->SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 35});
        } else {
            QAction* action = command == QLatin1String("Undo")   ? f->frame->EditUndo
                              : command == QLatin1String("Redo") ? f->frame->EditRedo
                                                                 : f->frame->EditMoreAutoOutLine;
            action->trigger();
        }
        f->SendMouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {60, 40});
        f->SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {60, 40});
        const Document after = Now();

        while (f->frame->EditUndo->isEnabled()) {
            f->frame->EditUndo->trigger();
        }
        QVERIFY(Now() == opened); // every pixel the strokes touched is back
        while (f->frame->EditRedo->isEnabled()) {
            f->frame->EditRedo->trigger();
        }
        QVERIFY(Now() == after);
    }

    void simplifyRegionsShowsEachChoiceAndKeepsWhatOkChose() {
        OpenShapes();
        const Document grown = Now();
        QVERIFY(grown.pixGroupCount() > 8);
        // Cancelled after previews: nothing changed, so no step and nothing to save.
        f->seams->simplifyPreviews = {{6, 0}, {2, 0}};
        f->seams->simplifyAnswer = std::nullopt;
        f->frame->EditSimplifyRegions->trigger();
        QVERIFY(Now() == grown);
        QVERIFY(!f->frame->EditUndo->isEnabled());
        QVERIFY(!Marked());

        f->seams->simplifyMade.clear();
        f->seams->simplifyPreviews = {{6, 0}, {0, 0}, {4, 0}};
        f->seams->simplifyAnswer = SimplifyChoice{4, 0};
        f->frame->EditSimplifyRegions->trigger();
        QCOMPARE(f->seams->simplifyAsked.back(), SimplifyChoice{});
        QCOMPARE(f->seams->simplifyMade.size(), std::size_t(3));
        QVERIFY(f->seams->simplifyMade[0] <= 6 && f->seams->simplifyMade[0] >= 1);
        QCOMPARE(f->seams->simplifyMade[1], grown.pixGroupCount()); // off: the groups as grown
        QCOMPARE(f->State().pixGroupCount(), f->seams->simplifyMade[2]);
        QVERIFY(f->State().pixGroupCount() <= 4);
        QVERIFY(Marked()); // a setting the project keeps
        const Document simplified = Now();
        QCOMPARE(f->State().document().settings().regionCount, 4);

        // One step: undo gives the grown groups back, redo the regions.
        f->frame->EditUndo->trigger();
        QVERIFY(Now() == grown);
        f->frame->EditRedo->trigger();
        QVERIFY(Now() == simplified);

        // Cancel puts the earlier choice back, however far the previews went, and is no step.
        f->seams->simplifyPreviews = {{0, 0}, {2, 0}};
        f->seams->simplifyAnswer = std::nullopt;
        f->frame->EditSimplifyRegions->trigger();
        QCOMPARE(f->seams->simplifyAsked.back(), (SimplifyChoice{4, 0}));
        QVERIFY(Now() == simplified);
        f->frame->EditUndo->trigger();
        QVERIFY(Now() == grown);
        f->frame->EditRedo->trigger();
        QVERIFY(Now() == simplified);

        // A sensitivity change keeps the simplification; a save and a reopen keep the regions.
        f->frame->EditMoreAutoOutLine->trigger();
        QCOMPARE(f->State().document().settings().regionCount, 4);
        QVERIFY(f->State().pixGroupCount() <= 4);
        const Bitmap outLine = *f->State().outLineImage();
        const QString path = f->dir.filePath("regions.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();
        FrameFixture other;
        other.Start({path});
        QCOMPARE(other.State().document().settings().regionCount, 4);
        QCOMPARE(*other.State().outLineImage(), outLine);
    }

    // Paint by Number shows each value in the Colours view, keeps what OK chose as one step the
    // project keeps, and the view shows the sheet's paints; off, each region in its mean colour.
    // The dialog itself: its size field reads the size in force, a preset's (greyed) or the
    // user's own, which looking at the presets does not lose.
    void theSimplifyDialogsSizeFieldReadsTheSizeInForce() {
        std::vector<SimplifyChoice> previews;
        std::vector<std::pair<double, bool>> field; // value and enabled, after each choice
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* kind = dialog != nullptr ? dialog->findChild<QComboBox*>(QStringLiteral("SimplifyKind")) : nullptr;
            auto* area = dialog != nullptr ? dialog->findChild<QDoubleSpinBox*>(QStringLiteral("SimplifyArea")) : nullptr;
            if (kind == nullptr || area == nullptr) {
                if (dialog != nullptr) {
                    dialog->close();
                }
                return;
            }
            const auto look = [&] { field.emplace_back(area->value(), area->isEnabled()); };
            look();                      // opened at the user's own 2.5 mm²
            kind->setCurrentIndex(2);    // Medium
            look();
            kind->setCurrentIndex(4);    // their own again
            look();
            area->setValue(3);
            kind->setCurrentIndex(1);    // Large
            look();
            kind->setCurrentIndex(4);
            look();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        const std::optional<SimplifyChoice> chosen =
            RunSimplifyDialog(nullptr, SimplifyChoice{0, 250}, [&](const SimplifyChoice& choice) {
                previews.push_back(choice);
                return 7;
            });
        const std::vector<std::pair<double, bool>> expected = {{2.5, true}, {1, false}, {2.5, true}, {4, false}, {3, true}};
        QCOMPARE(field, expected);
        QVERIFY(chosen == (SimplifyChoice{0, 300}));
        const std::vector<SimplifyChoice> shown = {{0, 250}, {0, 100}, {0, 250}, {0, 300}, {0, 400}, {0, 300}};
        QVERIFY(previews == shown);
    }

    void paintByNumberShowsTheSheetInTheColoursView() {
        OpenShapes();
        const Document grown = Now();
        f->seams->paintPreviews = {{8}, {0}, {3}};
        f->seams->paintAnswer = PaintChoice{3};
        f->frame->EditPaintByNumber->trigger();
        QCOMPARE(f->State().viewMode(), vmColours);
        QVERIFY(f->frame->ViewColoursButton->isChecked() && f->frame->ViewSelectColours->isChecked());
        QVERIFY(f->seams->paintAsked.back() == PaintChoice{});
        QCOMPARE(f->seams->paintMade.size(), std::size_t(3));
        QCOMPARE(f->seams->paintMade[1], grown.pixGroupCount()); // off: the groups as they are
        QVERIFY(f->seams->paintMade[2] >= 1);
        QCOMPARE(f->State().document().paintColours(), 3);
        QVERIFY(Marked());
        QVERIFY(Now().richPixels() == grown.richPixels()); // the groups stay; the sheet is beside them
        // The view shows the sheet's paints: every colour in it is one of the three (or black).
        std::set<std::array<uint8_t, 3>> shown;
        const Bitmap& view = *f->State().viewImage();
        for (int32_t y = 0; y < view.Height(); ++y) {
            for (int32_t x = 0; x < view.Width(); ++x) {
                const uint8_t* p = view.ScanLine(y) + 3 * x;
                if (p[0] || p[1] || p[2]) {
                    shown.insert({p[2], p[1], p[0]});
                }
            }
        }
        QVERIFY2(shown.size() >= 1 && shown.size() <= 3, qPrintable(QString::number(shown.size())));

        // One step: undo takes the sheet away, redo brings it back.
        f->frame->EditUndo->trigger();
        QCOMPARE(f->State().document().paintColours(), 0);
        f->frame->EditRedo->trigger();
        QCOMPARE(f->State().document().paintColours(), 3);

        // Cancel puts the earlier value back; a save and a reopen keep it.
        f->seams->paintPreviews = {{0}, {12}};
        f->seams->paintAnswer = std::nullopt;
        f->frame->EditPaintByNumber->trigger();
        QCOMPARE(f->State().document().paintColours(), 3);
        const QString path = f->dir.filePath("sheet.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();
        FrameFixture other;
        other.Start({path});
        QCOMPARE(other.State().document().paintColours(), 3);
    }

    // The paints of a palette file: the view shows only them, the project keeps the palette (a
    // reopened project makes the same sheet), and undo takes it away.
    void paintByNumberTakesThePaintsOfAPaletteFile() {
        OpenShapes();
        const std::string palette = "GIMP Palette\nName: Mine\n250 250 250 Paper\n20 20 20 Ink\n";
        f->seams->paintPreviews = {{16, palette}};
        f->seams->paintAnswer = PaintChoice{16, palette};
        f->frame->EditPaintByNumber->trigger();
        QCOMPARE(f->State().document().paintPalette(), palette);
        const Bitmap& view = *f->State().viewImage();
        for (int32_t y = 0; y < view.Height(); ++y) {
            for (int32_t x = 0; x < view.Width(); ++x) {
                const uint8_t* p = view.ScanLine(y) + 3 * x;
                QVERIFY2((p[0] == 250 && p[1] == 250 && p[2] == 250) || (p[0] == 20 && p[1] == 20 && p[2] == 20) ||
                             (p[0] == 0 && p[1] == 0 && p[2] == 0),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        const QString path = f->dir.filePath("palette.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();
        FrameFixture other;
        other.Start({path});
        QCOMPARE(other.State().document().paintPalette(), palette);
        f->frame->EditUndo->trigger();
        QCOMPARE(f->State().document().paintPalette(), std::string());
    }

    void withoutSpecksRemovedTheProjectIsTheOriginalLayout() {
        OpenShapes();
        const QString path = f->dir.filePath("plain.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();
        QCOMPARE(Bytes(path).size(), qsizetype(16 + 8 * 120 * 90));
    }

    void everyShortcutRunsItsCommand_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("action");
        const auto row = [](const char* name, QKeySequence keys, const char* action) {
            QTest::newRow(name) << keys << QString::fromLatin1(action);
        };
        row("Open Image", QKeySequence(Qt::CTRL | Qt::Key_O), "FileOpenImage");
        row("Open OutLine", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), "FileOpenOutLine");
        row("Save", QKeySequence(Qt::CTRL | Qt::Key_S), "FileSaveOutLine");
        row("Save As", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "FileSaveOutLineAs");
        row("Print", QKeySequence(Qt::CTRL | Qt::Key_P), "FilePrintOutLine");
        row("New OutLine", QKeySequence(Qt::CTRL | Qt::Key_N), "FileNewOutLine");
        row("Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), "EditUndo");
        row("Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "EditRedo");
        row("Redo, Y", QKeySequence(Qt::CTRL | Qt::Key_Y), "EditRedo");
        row("Zoom in", QKeySequence(Qt::CTRL | Qt::Key_Plus), "ZoomZoomIn");
        row("Zoom in, =", QKeySequence(Qt::CTRL | Qt::Key_Equal), "ZoomZoomIn");
        row("Zoom out", QKeySequence(Qt::CTRL | Qt::Key_Minus), "ZoomZoomOut");
        row("Contents", QKeySequence(Qt::Key_F1), "HelpContents");
        row("More", QKeySequence(Qt::Key_BracketRight), "EditMoreAutoOutLine");
        row("Less", QKeySequence(Qt::Key_BracketLeft), "EditLessAutoOutLine");
        row("Draw", QKeySequence(Qt::Key_D), "EditSelectDrawMode");
        row("Erase", QKeySequence(Qt::Key_E), "EditSelectEraseMode");
        row("Fine", QKeySequence(Qt::Key_1), "EditSelectFineBrush");
        row("Medium", QKeySequence(Qt::Key_2), "EditSelectMediumBrush");
        row("Coarse", QKeySequence(Qt::Key_3), "EditSelectCoarseBrush");
        row("Image Alone", QKeySequence(Qt::Key_I), "ViewSelectImageAlone");
        row("Image With OutLine", QKeySequence(Qt::Key_W), "ViewSelectImageWithOutLine");
        row("OutLine Alone", QKeySequence(Qt::Key_O), "ViewSelectOutLineAlone");
        row("Exit", QKeySequence(Qt::CTRL | Qt::Key_Q), "FileExit");
    }

    void everyShortcutRunsItsCommand() {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, action);
        OpenShapes();
        Drag({{10, 10}, {12, 12}});
        f->frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->frame.get()));
        f->frame->ZoomedImage->setFocus();
        if (action == QLatin1String("EditRedo")) {
            f->frame->EditUndo->trigger(); // something to redo
        }
        QSignalSpy triggered(f->frame->findChild<QAction*>(action), &QAction::triggered);
        f->seams->answers.push_back(FrameSeams::Answer::No);
        QTest::keySequence(f->frame.get(), keys);
        QCOMPARE(triggered.count(), 1);
        // Shown in the menus.
        bool shown = false;
        for (QAction* item : f->frame->findChildren<QAction*>()) {
            shown = shown || item->shortcuts().contains(keys);
        }
        QVERIFY(shown);
    }

    void oneKeyShortcutsAreTextInTheSensitivityBox() {
        OpenShapes();
        QVERIFY(FocusTheBox());
        QSignalSpy fine(f->frame->EditSelectFineBrush, &QAction::triggered);
        QTest::keyClick(f->frame->SensitivityEdit, Qt::Key_1);
        QCOMPARE(fine.count(), 0);
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("1"));
    }

    void enterInTheSensitivityBoxGivesTheKeysBackToThePicture() {
        OpenShapes();
        QVERIFY(FocusTheBox());
        QSignalSpy fine(f->frame->EditSelectFineBrush, &QAction::triggered);
        QTest::keyClicks(f->frame->SensitivityEdit, QStringLiteral("55"));
        QTest::keyClick(f->frame->SensitivityEdit, Qt::Key_Return);
        QVERIFY(f->frame->ZoomedImage->hasFocus());
        QTest::keyClick(f->frame->ZoomedImage, Qt::Key_1);
        QCOMPARE(fine.count(), 1);
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("55"));
        QCOMPARE(f->State().sensitivity(), 55);
    }

    void theUndoKeysInTheSensitivityBoxActOnTheDocument() {
        OpenShapes();
        Drag({{10, 10}, {40, 30}});
        const Document stroked = Now();
        QVERIFY(FocusTheBox());
        QTest::keyClicks(f->frame->SensitivityEdit, QStringLiteral("7"));
        QCOMPARE(f->State().sensitivity(), 7);
        QTest::keyClick(f->frame->SensitivityEdit, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Now() == stroked); // the typed sensitivity undone, not the box's text
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("50"));
        QTest::keyClick(f->frame->SensitivityEdit, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f->State().sensitivity(), 7);
        QTest::keyClick(f->frame->SensitivityEdit, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(f->frame->SensitivityEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f->State().sensitivity(), 7);
        QTest::keyClick(f->frame->SensitivityEdit, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(f->frame->SensitivityEdit, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!(Now() == stroked)); // and the stroke before it
    }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    dravolin::DravolinApplication application(argc, argv);
    dravolin::HistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HistoryTest.moc"
