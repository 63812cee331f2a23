// The document: unsaved edits, New OutLine, Exit, the sensitivity box and project files.

#include "../engine/TestImages.h"
#include "FrameTestSupport.h"
#include "io/ColorImageReader.h"
#include "io/ProjectFile.h"
#include "app/PictureView.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <map>

namespace dravolin {

namespace {

// Left half black, right half white: the one pair distance is the image's largest.
Bitmap Halves(int width, int height) {
    // Only the left half is written below; the white of the right half is what a new Bitmap starts
    // with.
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        // Three bytes a pixel: at width 40 this blackens 60 bytes, columns 0 to 19. An odd width
        // gives the spare column to the white half.
        std::memset(picture.ScanLine(y), 0, static_cast<std::size_t>(width / 2) * 3);
    }
    return picture;
}

using testing::BlackCount;

// Builds just the first 12 bytes of a project. Callers append the 8-byte records and the 4-byte
// sensitivity, or leave them out to make a damaged file.
QByteArray Header(int version, int width, int height) {
    QByteArray bytes;
    for (int word : {version, width, height}) {
        bytes.append(reinterpret_cast<const char*>(&word), 4);
    }
    return bytes;
}

} // namespace

// Each test drives a fresh window through its menu actions. Paths and answers are queued before
// the command that will take them, and a file dialog that finds no path queued counts as
// cancelled. Messages and shown dialogs pile up over a whole test, so counts such as Questions()
// are running totals until a test clears the list.
class DocumentTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<FrameFixture> f;

    // 40 × 30 gives 1200 records, with the colour border between columns 19 and 20. Opening shows
    // one file dialog, which the tests that count dialogs include in their totals.
    void OpenHalves() { f->Open(WritePicture(f->dir, "halves.bmp", Halves(40, 30))); }

    // Questions are told from notices by their caption. The count runs from the start of the test
    // or from the last time the messages were cleared.
    int Questions() const {
        int count = 0;
        for (const ShownMessage& message : f->seams->messages) {
            count += message.caption == QStringLiteral("Question");
        }
        return count;
    }

  private slots:
    void init() {
        f = std::make_unique<FrameFixture>();
        f->Start();
    }
    void cleanup() { f.reset(); }

    void exitAsksOnceAboutUnsavedEdits() {
        OpenHalves();
        f->Stroke(5, 5);
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl*"));
        // One answer is queued for one question. Exit also closes the window, and that must not
        // ask a second time.
        f->seams->answers.push_back(FrameSeams::Answer::No);
        f->frame->FileExit->trigger();
        QCOMPARE(Questions(), 1);
        QVERIFY(!f->frame->isVisible());
        // The frame object outlives its closed window, so its state can still be read: closing
        // must have let go of both images.
        QVERIFY(!f->State().imageLoaded() && !f->State().colorImage() && !f->State().outLineImage());
    }

    void theCloseBoxAsksOnceToo() {
        OpenHalves();
        f->Stroke(5, 5);
        f->seams->answers.push_back(FrameSeams::Answer::No);
        // This goes straight to closing the window without passing through the Exit command, and
        // must ask just as often.
        f->frame->close();
        QCOMPARE(Questions(), 1);
        QVERIFY(f->State().richPixels().empty());
    }

    void everyChangeThatSaveWouldWriteAsks() {
        OpenHalves();
        f->frame->EditAutoCleanUp->trigger(); // nothing hand-drawn to thin: nothing changes
        // The sensitivity goes from 50 to 51 and Undo brings it back to 50. The star in the status
        // bar must follow, although commands have been run since the picture was opened.
        f->frame->EditMoreAutoOutLine->trigger();
        f->frame->EditUndo->trigger(); // back to the document as it opened
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        // Setting the text from code counts as a change just as typing does, so the sensitivity
        // alone is enough to make the document unsaved.
        f->frame->SensitivityEdit->setText(QStringLiteral("70"));
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl*"));
        // Cancel must stop the exit and leave the typed 70 in place; the second attempt then asks
        // afresh, which brings the total to two.
        f->seams->answers.push_back(FrameSeams::Answer::Cancel);
        f->frame->FileExit->trigger();
        QCOMPARE(Questions(), 1);
        QVERIFY(f->frame->isVisible());
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("70"));
        f->seams->answers.push_back(FrameSeams::Answer::No);
        f->frame->close();
        QCOMPARE(Questions(), 2);
        QVERIFY(!f->frame->isVisible());
    }

    void yesShowsTheSaveDialogEvenForANamedProject() {
        OpenHalves();
        const QString path = f->dir.filePath("named.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();
        QCOMPARE(f->seams->dialogsShown.size(), std::size_t(2)); // open image, then save
        f->Stroke(5, 5);
        // The only path queued was used up by the first save, so the dialog that Yes brings up is
        // cancelled. Its being shown at all is the point, as the project already has a name.
        f->seams->answers.push_back(FrameSeams::Answer::Yes);
        f->frame->FileExit->trigger(); // the save dialog is cancelled: nothing is saved
        QCOMPARE(f->seams->dialogsShown.back(), QStringLiteral("FileSaveOutLineAsDialog"));
        QCOMPARE(f->seams->dialogsShown.size(), std::size_t(3));
    }

    void newOutLineRestartsTheOutLine() {
        OpenHalves();
        f->Stroke(30, 20);
        // No lets the stroke go, and the command carries on without saving.
        f->seams->answers.push_back(FrameSeams::Answer::No);
        f->frame->FileNewOutLine->trigger();
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("1"));
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl*")); // a change to save
        // Regrown at sensitivity 1: the only pair at the largest distance still divides.
        QVERIFY(BlackCount(*f->State().outLineImage()) > 0);
        // No trace of the stroke may remain: each record must be back in the automatic state.
        for (const RichPixel& pixel : f->State().richPixels()) {
            QCOMPARE(pixel.editState, uint8_t(esAuto));
        }
        // This time the box already shows 1, so the command does not change the number. The
        // outline then comes out blank, where the first run left black pixels.
        f->seams->answers.push_back(FrameSeams::Answer::No);
        f->frame->FileNewOutLine->trigger();
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("1"));
        QCOMPARE(BlackCount(*f->State().outLineImage()), 0);
    }

    void newOutLineWithoutAnImage() {
        f->frame->FileNewOutLine->trigger();
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("Please load a color image first")});
        QCOMPARE(f->seams->messages[0].caption, QStringLiteral("Notice"));
        // The box drops from 50 to 1 although there is no image to work on, yet the empty document
        // is not marked as changed.
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("1"));
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
    }

    void theSensitivityBoxKeepsOnlyANumber() {
        QLineEdit* box = f->frame->SensitivityEdit;
        struct Typed {
            const char* text;
            const char* shown;
            int sensitivity;
        };
        // Keys arrive one at a time and the box corrects itself on the way: in "7a" the letter is
        // dropped, "x" and "0" turn into 1, and "250" is brought down to 100. "19" and "99" show
        // that a second digit is still accepted after the first.
        for (const Typed& t : {Typed{"7a", "7", 7}, Typed{"x", "1", 1}, Typed{"0", "1", 1},
                               Typed{"250", "100", 100}, Typed{"9", "9", 9}, Typed{"99", "99", 99},
                               Typed{"19", "19", 19}}) {
            box->clear();
            QTest::keyClicks(box, QString::fromLatin1(t.text));
            QCOMPARE(box->text(), QString::fromLatin1(t.shown));
            QCOMPARE(f->State().sensitivity(), t.sensitivity);
        }
        // The box is not cleared first, so these digits are typed after the 19 of the last row;
        // the text must still stay within three characters.
        QTest::keyClicks(box, QStringLiteral("12345"));
        QVERIFY(box->text().size() <= 3);
    }

    void anEmptiedBoxComplainsOnceWhenLeft() {
        QLineEdit* box = f->frame->SensitivityEdit;
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        // Emptying the box is allowed while the user is still in it: the last good number stays in
        // force and no error appears yet.
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QString());
        QCOMPARE(f->State().sensitivity(), 50);
        QVERIFY(f->errors.isEmpty());
        // The call is queued, so the focus moves while processEvents is delivering events, as it
        // would for a user, and the error from leaving the box arises there.
        QMetaObject::invokeMethod(f->frame->ZoomedImage, [this] {
            f->frame->ZoomedImage->setFocusPolicy(Qt::StrongFocus);
            f->frame->ZoomedImage->setFocus(Qt::TabFocusReason);
        }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        // Comparing the whole list checks both the text and that the complaint came once.
        QCOMPARE(f->errors, QStringList{QStringLiteral("'' is not a valid integer value.")});
        QCOMPARE(f->State().sensitivity(), 50);
    }

    void goingToTheMenuBarIsNotLeavingTheBox() {
        QLineEdit* box = f->frame->SensitivityEdit;
        box->setFocus(Qt::TabFocusReason);
        box->clear();
        // The event is made by hand so that its reason can be chosen; the focus itself does not
        // move. With the same empty text, the menu bar reason must pass silently and the Tab
        // reason must complain.
        QFocusEvent toMenuBar(QEvent::FocusOut, Qt::MenuBarFocusReason);
        QCoreApplication::sendEvent(box, &toMenuBar);
        QVERIFY(f->errors.isEmpty());
        QFocusEvent byTab(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &byTab);
        QCOMPARE(f->errors, QStringList{QStringLiteral("'' is not a valid integer value.")});
    }

    void moreAndLessStopAtTheEnds() {
        OpenHalves();
        f->frame->SensitivityEdit->setText(QStringLiteral("100"));
        // At 100 there is nothing more to add and at 1 nothing to take away. Both commands must
        // leave the number alone and say nothing about it.
        f->frame->EditMoreAutoOutLine->trigger();
        QCOMPARE(f->State().sensitivity(), 100);
        f->frame->SensitivityEdit->setText(QStringLiteral("1"));
        f->frame->EditLessAutoOutLine->trigger();
        QCOMPARE(f->State().sensitivity(), 1);
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("1"));
        QVERIFY(f->seams->messages.empty());

        // A second window without a picture shows the other side: the command complains, yet the
        // box still moves from 50 to 51.
        FrameFixture empty;
        empty.Start();
        empty.frame->EditMoreAutoOutLine->trigger();
        QCOMPARE(empty.MessageTexts(), std::vector<QString>{QStringLiteral("Please load a color image first")});
        QCOMPARE(empty.frame->SensitivityEdit->text(), QStringLiteral("51"));
    }

    void savingAsksForANameOnlyWhenItHasNone() {
        f->Open(WritePicture(f->dir, "tiny.bmp", GradientPicture(2, 2)));
        const QString path = f->dir.filePath("tiny.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();
        QCOMPARE(f->seams->dialogsShown.size(), std::size_t(2));
        // 12 bytes of header, four records of 8 bytes and 4 bytes of sensitivity make 48.
        QCOMPARE(Bytes(path).size(), 48);
        QCOMPARE(f->frame->FilePanel->text(), path);
        // The project has a name now, so the dialog count must stay at two. Save As asks
        // regardless, and cancelling it must keep the old name.
        f->frame->FileSaveOutLine->trigger();
        QCOMPARE(f->seams->dialogsShown.size(), std::size_t(2));
        f->frame->FileSaveOutLineAs->trigger(); // cancelled
        QCOMPARE(f->seams->dialogsShown.size(), std::size_t(3));
        QCOMPARE(f->State().outLineFileName(), path);
    }

    void savingNothingSaysSo() {
        // A path is offered so that the save gets past its dialog; the last check makes sure no
        // file was created there.
        f->seams->paths.push_back(f->dir.filePath("nothing.dvl"));
        f->frame->FileSaveOutLine->trigger();
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("No information to save!")});
        QCOMPARE(f->frame->FilePanel->text(), QStringLiteral("Untitled.dvl"));
        QVERIFY(!QFile::exists(f->dir.filePath("nothing.dvl")));
    }

    void aProjectReopensAsItWasSaved() {
        OpenHalves();
        f->Stroke(10, 10); // drawn inside the black half
        f->frame->EditSelectEraseMode->trigger();
        f->Stroke(20, 15); // erased on the border
        f->frame->SensitivityEdit->setText(QStringLiteral("63"));
        const QString path = f->dir.filePath("saved.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();
        QVERIFY(!f->State().outLineEdited());
        // Records and outline are copied, so they stay as they were at the moment of saving and
        // can be held against the other windows below.
        const std::vector<RichPixel> records = f->State().richPixels();
        const Bitmap outLine = *f->State().outLineImage();
        const int distance = f->State().maxColorDistance();

        // Once the box already shows the stored 63 and once it has to change from 20, so the
        // result must not depend on what the box said before.
        for (const char* boxBefore : {"63", "20"}) {
            FrameFixture other;
            other.Start();
            other.Open(WritePicture(other.dir, "other.bmp", GradientPicture(7, 5)));
            other.frame->SensitivityEdit->setText(QString::fromLatin1(boxBefore));
            other.seams->answers.push_back(FrameSeams::Answer::No); // the typed value is let go
            other.seams->paths.push_back(path);
            other.frame->FileOpenOutLine->trigger();
            QCOMPARE(other.State().richPixels().size(), records.size());
            for (std::size_t i = 0; i < records.size(); ++i) {
                // Group numbers are not compared here. What has to agree is the edit state and the
                // red value of each pixel, then the outline drawn from them.
                QCOMPARE(other.State().richPixels()[i].editState, records[i].editState);
                QCOMPARE(other.State().richPixels()[i].red, records[i].red);
            }
            QCOMPARE(*other.State().outLineImage(), outLine);
            QCOMPARE(other.State().sensitivity(), 63);
            // The file has no field for this distance, so it has to be worked out again from the
            // loaded pixels.
            QCOMPARE(other.State().maxColorDistance(), distance);
            QCOMPARE(other.frame->FilePanel->text(), path);
        }
    }

    void storedSensitivityIsClampedAndTheVersionIgnored() {
        struct Stored {
            int version;
            int sensitivity;
            const char* shown;
        };
        // Each file is 12 + 2 × 8 + 4 = 32 bytes. 0 is raised to 1 and 250 lowered to 100, while
        // version 7 is read just like version 1.
        for (const Stored& s : {Stored{1, 0, "1"}, Stored{1, 250, "100"}, Stored{7, 42, "42"}}) {
            QByteArray bytes = Header(s.version, 2, 1);
            RichPixel pixels[2] = {};
            bytes.append(reinterpret_cast<const char*>(pixels), sizeof pixels);
            bytes.append(reinterpret_cast<const char*>(&s.sensitivity), 4);
            const QString path = f->dir.filePath("stored.dvl");
            WriteBytes(path, bytes);
            f->seams->paths.push_back(path);
            f->frame->FileOpenOutLine->trigger();
            QCOMPARE(f->frame->SensitivityEdit->text(), QString::fromLatin1(s.shown));
            QVERIFY(f->State().imageLoaded());
        }
        // Silence also shows that clamping does not count as an edit: otherwise the second open
        // would have asked about unsaved changes.
        QVERIFY(f->seams->messages.empty());
    }

    void aBadProjectLeavesTheDocumentWhole() {
        OpenHalves();
        const Bitmap outLine = *f->State().outLineImage();
        // A complete 2 × 2 project of 12 + 32 + 4 = 48 bytes, from which the cut case below is
        // taken.
        QByteArray valid = Header(1, 2, 2);
        valid.append(QByteArray(32, '\1'));
        valid.append(QByteArray(4, '\0'));
        struct Bad {
            const char* name;
            QByteArray bytes;
            const char* message;
        };
        // Nine bytes end one byte into the height, and 30 bytes end two bytes into the third
        // record. The zero width comes with its sensitivity, so only the size is wrong there.
        const Bad cases[] = {
            {"empty", {}, "Failure reading Dravolin! file"},
            {"short header", Header(1, 2, 2).left(9), "Failure reading Dravolin! file"},
            {"short records", valid.left(30), "Failure reading Dravolin! file"},
            {"width zero", Header(1, 0, 2) + QByteArray(4, 0), "Failure reading Dravolin! file"},
            {"height negative", Header(1, 2, -1) + QByteArray(4, 0), "Failure reading Dravolin! file"},
            {"huge", Header(1, 60000, 60000) + QByteArray(64, 0), "Failure reading Dravolin! file"},
        };
        for (const Bad& bad : cases) {
            const QString path = f->dir.filePath(QString::fromLatin1(bad.name) + ".dvl");
            WriteBytes(path, bad.bytes);
            f->seams->messages.clear();
            f->seams->paths.push_back(path);
            f->frame->FileOpenOutLine->trigger();
            // The whole list is compared: one failure must give one message, with no question
            // before it, since the document has no unsaved edits.
            QCOMPARE(f->MessageTexts(), std::vector<QString>{QString::fromLatin1(bad.message)});
            QCOMPARE(*f->State().colorImage(), Halves(40, 30));
            QCOMPARE(*f->State().outLineImage(), outLine);
            QCOMPARE(f->State().richPixels().size(), std::size_t(40 * 30));
        }
        f->seams->messages.clear();
        // A folder cannot be opened as a file at all, which gives a different message from a file
        // that opens but makes no sense.
        f->seams->paths.push_back(f->dir.path());
        f->frame->FileOpenOutLine->trigger();
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("Cannot open Dravolin! file for reading")});
        QVERIFY(f->State().imageLoaded());
    }

    void aFailedSaveKeepsTheOldFile() {
        OpenHalves();
        const QString path = f->dir.filePath("kept.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();
        const QByteArray before = Bytes(path);
        // Without this stroke the document would have nothing unsaved, and the check that it is
        // still marked as edited would prove nothing.
        f->Stroke(3, 3);
        // The project's folder disappears from under it: nothing can be written there.
        const QString gone = f->dir.filePath("gone/kept.dvl");
        f->seams->paths.push_back(gone);
        f->frame->FileSaveOutLineAs->trigger();
        QCOMPARE(f->MessageTexts().back(), QStringLiteral("Cannot open Dravolin! file for writing"));
        QVERIFY(f->State().outLineEdited());
        QCOMPARE(Bytes(path), before);
    }

    void aFailedOpenKeepsTheDocumentAndItsName() {
        OpenHalves();
        const QString good = f->dir.filePath("good.dvl");
        f->seams->paths.push_back(good);
        f->frame->FileSaveOutLine->trigger();
        const QString damaged = f->dir.filePath("damaged.dvl");
        // The header promises 1200 records, 9600 bytes, and 100 follow. The size is that of the
        // open document, so a half-finished load could not be noticed by the record count alone.
        const QByteArray damagedBytes = Header(1, 40, 30) + QByteArray(100, '\3');
        WriteBytes(damaged, damagedBytes);
        const Bitmap outLine = *f->State().outLineImage();

        for (const QString& path : {damaged, f->dir.filePath("missing.dvl")}) {
            f->seams->paths.push_back(path);
            f->frame->FileOpenOutLine->trigger();
            QCOMPARE(f->State().outLineFileName(), good);
            QCOMPARE(f->frame->FilePanel->text(), good);
            QCOMPARE(*f->State().colorImage(), Halves(40, 30));
            QCOMPARE(*f->State().outLineImage(), outLine);
            QCOMPARE(f->State().richPixels().size(), std::size_t(40 * 30));
            // The addresses are compared, not the pixels: the widget must still point at the view
            // image that the state holds now. Without a view image both sides are null and the
            // check passes.
            QCOMPARE(f->State().viewImage() ? f->frame->ZoomedImage->Picture() : nullptr,
                     f->State().viewImage() ? &*f->State().viewImage() : nullptr);
        }
        // The next Save writes where the status bar says, without a dialog.
        const std::size_t dialogs = f->seams->dialogsShown.size();
        f->frame->FileSaveOutLine->trigger();
        QCOMPARE(f->seams->dialogsShown.size(), dialogs);
        // Had the failed open left its name behind, the save above would have written over this
        // file.
        QCOMPARE(Bytes(damaged), damagedBytes);

        // Named on the command line: the window starts untitled, and Save asks for a name.
        f->frame.reset();
        // The failures from the loop are dropped, so the list checked after starting belongs to
        // the new window alone.
        f->seams->messages.clear();
        f->Start({damaged});
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("Failure reading Dravolin! file")});
        QCOMPARE(f->State().outLineFileName(), kUntitledProject);
        QCOMPARE(f->frame->FilePanel->text(), kUntitledProject);
        QVERIFY(!f->State().imageLoaded());
        // There is no picture to save either, yet the dialog must come up, since an untitled
        // document is asked for a name first.
        f->frame->FileSaveOutLine->trigger();
        QCOMPARE(f->seams->dialogsShown.back(), QStringLiteral("FileSaveOutLineAsDialog"));
        QCOMPARE(Bytes(damaged), damagedBytes);
    }

    // Qt Test runs the test below once for each row, with init() and cleanup() around it: six
    // commands and three ways to fail make 18 runs. The column names must match those given to
    // QFETCH.
    void editsStayWhenTheSaveTheyAskedForDoesNotHappen_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("how");
        // These texts are also the keys of the map in the test; one that differs would make at()
        // throw.
        for (const char* command : {"Open Image", "Open OutLine", "New OutLine", "Clear Manual Edits", "Exit", "close box"}) {
            for (const char* how : {"dialog cancelled", "write failed", "question cancelled"}) {
                QTest::addRow("%s, %s", command, how) << QString::fromLatin1(command) << QString::fromLatin1(how);
            }
        }
    }

    // Escape and the question's close box answer Cancel: the command stops, nothing changes.
    void editsStayWhenTheSaveTheyAskedForDoesNotHappen() {
        QFETCH(QString, command);
        QFETCH(QString, how);
        const bool writeFails = how == QLatin1String("write failed");
        // The other picture and project are real and readable, so a command that wrongly went on
        // would visibly replace the document.
        const QString otherImage = WritePicture(f->dir, "other.bmp", GradientPicture(20, 10));
        const QString otherProject = f->dir.filePath("other.dvl");
        WriteProjectFile(otherProject.toStdString(), 1, 1, 1, std::vector<RichPixel>(1), 50);
        OpenHalves();
        f->Stroke(5, 5);
        const std::vector<RichPixel> edited = f->State().richPixels();
        const Bitmap outLine = *f->State().outLineImage();
        f->seams->messages.clear();

        // The path to open goes in first because the open dialog is shown before the question
        // about unsaved edits. The save dialog then finds the next path, or none.
        if (command == QLatin1String("Open Image")) {
            f->seams->paths.push_back(otherImage);
        } else if (command == QLatin1String("Open OutLine")) {
            f->seams->paths.push_back(otherProject);
        }
        if (writeFails) {
            f->seams->paths.push_back(f->dir.filePath("gone/saved.dvl")); // its folder is missing
        }
        // "dialog cancelled" answers Yes as well; it differs from "write failed" only in that no
        // path is left for the save dialog.
        f->seams->answers.push_back(how == QLatin1String("question cancelled") ? FrameSeams::Answer::Cancel
                                                                               : FrameSeams::Answer::Yes);
        const std::map<QString, std::function<void()>> run = {
            {"Open Image", [this] { f->frame->FileOpenImage->trigger(); }},
            {"Open OutLine", [this] { f->frame->FileOpenOutLine->trigger(); }},
            {"New OutLine", [this] { f->frame->FileNewOutLine->trigger(); }},
            {"Clear Manual Edits", [this] { f->frame->EditClearManualEdits->trigger(); }},
            {"Exit", [this] { f->frame->FileExit->trigger(); }},
            {"close box", [this] { f->frame->close(); }},
        };
        run.at(command)();

        QCOMPARE(Questions(), 1);
        // Opening the picture showed a different dialog, so this counts just the one that Yes
        // brings up. Cancel at the question must not get that far.
        QCOMPARE(std::count(f->seams->dialogsShown.begin(), f->seams->dialogsShown.end(),
                            QStringLiteral("FileSaveOutLineAsDialog")),
                 how == QLatin1String("question cancelled") ? 0 : 1);
        if (writeFails) {
            QCOMPARE(f->MessageTexts().back(), QStringLiteral("Cannot open Dravolin! file for writing"));
        }
        QVERIFY(f->State().outLineEdited());
        QVERIFY(f->frame->FilePanel->text().endsWith(QLatin1Char('*')));
        QVERIFY(f->frame->isVisible());
        QCOMPARE(*f->State().colorImage(), Halves(40, 30));
        QCOMPARE(*f->State().outLineImage(), outLine);
        QVERIFY(f->State().richPixels() == edited);
        // New OutLine sets the box to 1, so a 50 here shows that the command stopped before it
        // began.
        QCOMPARE(f->frame->SensitivityEdit->text(), QStringLiteral("50"));
    }

    void theWindowSavesWhatTheBatchToolWrites() {
        const QString image = WritePicture(f->dir, "same.bmp", GradientPicture(33, 21));
        f->Open(image);
        // The window grows the outline at 50 when the picture opens and again at 64 now. The
        // second document below must end up the same by its own route.
        f->frame->SensitivityEdit->setText(QStringLiteral("64"));
        const QString path = f->dir.filePath("window.dvl");
        f->seams->paths.push_back(path);
        f->frame->FileSaveOutLine->trigger();

        // Here the picture is read and the document built without any window, then given the
        // sensitivity and written directly.
        Document document = Document::FromPicture(ReadColorImage(image.toStdString()), {}, Document(),
                                                  ColorImageUse::DroppedOnceRead);
        document.ApplySensitivity(64);
        const QString batch = f->dir.filePath("batch.dvl");
        document.WriteProjectFile(batch.toStdString());
        // All 16 + 8 × 33 × 21 = 5560 bytes are compared, group numbers included, so both routes
        // must number their groups alike.
        QCOMPARE(Bytes(path), Bytes(batch));
    }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    // Windows need the application object, so it is built before the tests run and destroyed after
    // them.
    dravolin::DravolinApplication application(argc, argv);
    dravolin::DocumentTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DocumentTest.moc"
