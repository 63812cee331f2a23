// How pictures and projects reach the window: the picture dialog's filter, drag and drop, the
// recent list, and what is remembered from one run to the next.

#include "FrameTestSupport.h"
#include "io/ProjectFile.h"
#include "io/QtFileNames.h"

#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace dravolin {

// Opens pictures and projects by the ways a user has (a drop, the recent menu, a start argument)
// in a real window, then reads back the loaded picture, the file panel, the recent menu and the
// recorded messages and errors. QTest calls init() before and cleanup() after every test slot, so
// each one gets its own FrameFixture. The settings folder belongs to the fixture: replacing only
// the frame inside it plays the next run of the program. Answers and paths for dialogs are queued
// in seams before the action that asks for them.
class OpeningTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<FrameFixture> f;

    // Tests compare the loaded picture with a second GradientPicture of the same size, so a size
    // given here must be repeated in the comparison.
    QString Picture(const QString& name, int width = 30, int height = 20) {
        return WritePicture(f->dir, name, GradientPicture(width, height));
    }

    QString Project(const QString& name) {
        const QString path = f->dir.filePath(name);
        // The pixel vector has to fit the size: 7 * 5 = 35. The width of 7 also tells a loaded
        // project from the default picture, which is 30 wide.
        WriteProjectFile(path.toStdString(), 1, 7, 5, std::vector<RichPixel>(35), 60);
        return path;
    }

    void Drop(const QStringList& paths) {
        // Both events keep only a pointer to this data, so it has to outlive them. sendEvent()
        // delivers before it returns, which lets a test check the outcome right after Drop().
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->frame.get(), &enter);
        // The window accepts the drag even for files it goes on to refuse; the refusal comes with
        // the drop. A failure here leaves only Drop(), and the calling test runs on.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->frame.get(), &drop);
    }

    QStringList RecentEntries() const {
        QStringList entries;
        for (QAction* action : f->frame->OpenRecentMenu->actions()) {
            // The menu also holds the action that clears the list, which this name check keeps
            // out.
            if (action->objectName().startsWith(QLatin1String("OpenRecentEntry"))) {
                // Cuts the text at its first space and keeps the rest, further spaces included: "1
                // /tmp/a b.bmp" gives "/tmp/a b.bmp".
                entries << action->text().section(QLatin1Char(' '), 1);
            }
        }
        return entries;
    }

    // Counts from 1, the newest entry. findChild() gives null for a number with no entry, so ask
    // only for one the list is known to hold.
    QAction* RecentEntry(int number) const {
        return f->frame->OpenRecentMenu->findChild<QAction*>(QStringLiteral("OpenRecentEntry%1").arg(number));
    }

    // A second window on the same settings, as the next run of the program.
    void Restart() {
        // The old window is gone before the new one starts, so the two never use the settings at
        // the same time.
        f->frame.reset();
        f->Start();
    }

  private slots:
    void init() {
        f = std::make_unique<FrameFixture>();
        f->Start();
    }
    void cleanup() { f.reset(); }

    // While a long read or write runs on its worker, the window's events go on (the timer below
    // fires), a bar shows the label and how far the work has come, the window cannot be closed;
    // afterwards the bar goes and a failure of the work reaches the caller.
    void longWorkShowsItsProgressWhileTheWindowGoesOn() {
        // Atomic because the window's thread sets it while the worker polls it. The other three
        // are written and read on the window's thread alone.
        std::atomic<bool> checked{false};
        QString format;
        int value = -1;
        bool closed = true;
        QTimer::singleShot(700, f->frame.get(), [&] {
            QProgressBar* bar = f->State().progressBar();
            if (bar != nullptr && bar->isVisible()) {
                format = bar->format();
                value = bar->value();
            }
            closed = f->frame->close();
            // Set last: it releases the worker, and the bar and the refused close must be read
            // while the work still runs.
            checked = true;
        });
        f->State().runInBackground(QStringLiteral("Saving big.dvl"), [&](Progress& progress) {
            progress.Start(8);
            progress.Advance(2);
            // Holds the work open until the timer has looked. If the window's events stood still,
            // the timer would not fire and this loop would not end.
            while (!checked) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // format() returns the template; %p is replaced by the percentage only when the bar is
        // drawn.
        QCOMPARE(format, QStringLiteral("Saving big.dvl %p%"));
        // 2 of 8 steps on a bar that counts in thousandths: 2 * 1000 / 8 = 250.
        QCOMPARE(value, 250);
        QVERIFY(!closed);
        QVERIFY(f->frame->isVisible());
        QVERIFY(!f->State().progressBar()->isVisible());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f->State().runInBackground(QStringLiteral("x"), [](Progress&) {
            throw std::runtime_error("unreadable");
        }));
    }

    void thePictureDialogOffersEveryReadableFormat() {
        const QStringList filters = f->frame->OpenImageDialog->nameFilters();
        const QStringList expected = {"Windows Bitmap (*.bmp)", "JPEG (*.jpg, *.jpeg, *.jpe, *.jfif)",
                                      "PNG (*.png)", "TIFF (*.tif, *.tiff)", "WebP (*.webp)", "GIF (*.gif)",
                                      "PNM (*.pbm, *.pgm, *.ppm, *.pnm)", "All Files (*)"};
        // One more than expected, for the combined filter in front; hence the i + 1 below.
        QCOMPARE(filters.size(), expected.size() + 1);
        QVERIFY(filters.constFirst().startsWith(QLatin1String("All Image Files (")));
        for (const char* pattern : {"*.bmp", "*.jpg", "*.jpeg", "*.jpe", "*.jfif", "*.png", "*.tif", "*.tiff",
                                    "*.webp", "*.gif", "*.pbm", "*.pgm", "*.ppm", "*.pnm"}) {
            // The character after the pattern matters: a bare search for *.tif would be satisfied
            // by *.tiff, and *.jpe by *.jpeg.
            QVERIFY2(filters.constFirst().contains(QLatin1String(pattern) + QLatin1Char(' ')) ||
                         filters.constFirst().contains(QLatin1String(pattern) + QLatin1Char(')')),
                     pattern);
        }
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(filters[i + 1].startsWith(expected[i]), qPrintable(filters[i + 1]));
        }
    }

    void aDroppedPictureOrProjectOpensAndAnythingElseIsRefused() {
        const QString picture = Picture("dropped.bmp", 30, 20);
        Drop({picture});
        QCOMPARE(*f->State().colorImage(), GradientPicture(30, 20));

        const QString project = Project("dropped.dvl");
        Drop({project});
        QCOMPARE(f->State().colorImage()->Width(), 7);
        QCOMPARE(f->frame->FilePanel->text(), project);

        // With unsaved edits the usual question comes first.
        f->Stroke(2, 2);
        // Queued first, since the question is asked and answered inside Drop(). No gives up the
        // edits and lets the picture replace the project, so the width goes from 7 to 30.
        f->seams->answers.push_back(FrameSeams::Answer::No);
        Drop({picture});
        QCOMPARE(f->seams->messages.back().caption, QStringLiteral("Question"));
        QCOMPARE(f->State().colorImage()->Width(), 30);

        // Named like a picture but holding text, so a check of the extension alone would not
        // refuse it.
        const QString text = f->dir.filePath("notes.png");
        WriteBytes(text, "not a picture");
        for (const QStringList& refused : {QStringList{text}, QStringList{picture, project}}) {
            // Emptied each round, so that one message is counted per refusal and back() below
            // belongs to the last round, the two files dropped together.
            f->seams->messages.clear();
            Drop(refused);
            QCOMPARE(f->seams->messages.size(), std::size_t(1));
            QCOMPARE(*f->State().colorImage(), GradientPicture(30, 20));
        }
        QCOMPARE(f->seams->messages.back().text,
                 QStringLiteral("Please drop one picture or one Dravolin! project at a time."));
    }

    void openRecentListsTheNewestFirstAndForgetsWhatIsGone() {
        const QString first = Picture("first.bmp");
        const QString second = Picture("second.bmp", 12, 8);
        f->Open(first);
        const QString saved = f->dir.filePath("saved.dvl");
        // The save takes its path from this queue. Saving puts the project on the recent list too,
        // between the two pictures.
        f->seams->paths.push_back(saved);
        f->frame->FileSaveOutLine->trigger();
        f->Open(second);
        QCOMPARE(RecentEntries(), (QStringList{second, saved, first}));

        RecentEntry(3)->trigger(); // first.bmp
        QCOMPARE(*f->State().colorImage(), GradientPicture(30, 20));
        // Opening a listed file moves it to the front instead of adding it twice: second, saved,
        // first becomes first, second, saved.
        QCOMPARE(RecentEntries(), (QStringList{first, second, saved}));

        Restart(); // kept across runs
        QCOMPARE(RecentEntries(), (QStringList{first, second, saved}));

        QFile::remove(second);
        // Entry 2 is the deleted second.bmp. Once it is dropped from the list, saved.dvl moves up
        // to number 2, which is why the same number is triggered again below.
        RecentEntry(2)->trigger();
        QCOMPARE(f->errors.size(), 1);
        QVERIFY2(f->errors.constFirst().contains(second), qPrintable(f->errors.constFirst()));
        QCOMPARE(RecentEntries(), (QStringList{first, saved}));
        QFile::remove(saved);
        RecentEntry(2)->trigger();
        QCOMPARE(f->seams->messages.back().text, QStringLiteral("Cannot open Dravolin! file for reading"));
        QCOMPARE(RecentEntries(), QStringList{first});

        // One entry is left, so 12 distinct names make 13 candidates for 10 places. Names must
        // differ, as a repeated one would only move up. Counting from 0, the newest is many11.bmp.
        for (int i = 0; i < 12; ++i) {
            f->Open(Picture(QStringLiteral("many%1.bmp").arg(i), 4, 4));
        }
        QCOMPARE(RecentEntries().size(), 10);
        QCOMPARE(RecentEntries().constFirst(), f->dir.filePath("many11.bmp"));
        f->frame->OpenRecentMenu->findChild<QAction*>("ClearRecentList1")->trigger();
        QCOMPARE(RecentEntries(), QStringList());
    }

    void theWindowAndTheDialogsFolderAreRemembered() {
        // A subfolder, so that the remembered folder cannot be confused with the fixture's own.
        QDir(f->dir.path()).mkdir("photos");
        f->Open(WritePicture(f->dir, "photos/p.bmp", GradientPicture(5, 5)));
        f->frame->showNormal();
        f->frame->setGeometry(40, 50, 700, 530);
        QCoreApplication::processEvents();
        // Read back after the events have run, because the window system may adjust the geometry
        // asked for.
        const QRect placed = f->frame->geometry();
        f->frame->close();

        // The new frame is built before the assignment destroys the old one, so anything its
        // constructor reads must have been stored by close() at the latest.
        f->frame = std::make_unique<TApplicationFrame>(f->seams);
        f->frame->show();
        QCOMPARE(f->frame->geometry(), placed);
        QCOMPARE(QDir(f->frame->OpenImageDialog->directory()).absolutePath(), f->dir.filePath("photos"));

        f->frame->showMaximized();
        QCoreApplication::processEvents();
        f->frame->close();
        f->frame = std::make_unique<TApplicationFrame>(f->seams);
        f->frame->show();
        // Tested as a flag, since other state bits such as the active one may be set as well.
        QVERIFY(f->frame->windowState() & Qt::WindowMaximized);
    }

    void aPictureNamedOnTheCommandLineOpensAsAPicture() {
        const QString picture = Picture("start.bmp", 9, 6);
        // init() has already started a window without arguments; it makes way for one started with
        // the picture.
        f->frame.reset();
        f->Start({picture});
        QVERIFY(f->seams->messages.empty());
        QCOMPARE(*f->State().colorImage(), GradientPicture(9, 6));
        // A picture does not give the project its name, whereas a dropped project shows its path
        // here.
        QCOMPARE(f->frame->FilePanel->text(), kUntitledProject);
    }

    // A Linux name is bytes: one that is not UTF-8 (Latin-1 "café") opens from the command line,
    // shows, and is saved under the same bytes, not under a name with U+FFFD in it.
    void aProjectNamedInBytesThatAreNotUtf8OpensAndSavesUnderItsName() {
        const std::string latin1 = f->dir.filePath(QStringLiteral("x")).toStdString();
        // Joined as bytes, since the name is not valid UTF-8. Cutting the x off "/tmp/t/x" leaves
        // "/tmp/t/", to which the file name is added.
        const std::string name = latin1.substr(0, latin1.size() - 1) + "caf\xE9.dvl";
        WriteProjectFile(name, 1, 7, 5, std::vector<RichPixel>(35), 60);
        const auto written = std::filesystem::last_write_time(name);
        f->frame.reset();
        f->Start({PathToQString(name)});
        QVERIFY(f->errors.isEmpty());
        QVERIFY(f->State().imageLoaded());
        QVERIFY(f->frame->FilePanel->text().endsWith(PathToQString("caf\xE9.dvl")));
        // Set back an hour so that the save shows as a newer time even when it follows the first
        // write within one tick of the file clock.
        std::filesystem::last_write_time(name, written - std::chrono::hours(1));
        f->frame->FileSaveOutLine->trigger();
        QVERIFY(f->errors.isEmpty());
        QVERIFY(std::filesystem::last_write_time(name) > written - std::chrono::hours(1));
        const std::filesystem::path folder = std::filesystem::path(name).parent_path();
        // Exactly one file in the folder: a save under a changed name would have left a second
        // beside it.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
        std::filesystem::remove(name); // Qt's temporary folder cannot name it to remove it
    }

    void aDamagedPictureNamedOnTheCommandLineIsSaidOverAnEmptyWindow() {
        const QString picture = Picture("cut.bmp", 9, 6);
        QByteArray bytes = Bytes(picture);
        // The file still begins as a BMP but ends too early, so the failure comes from its content
        // and not from a missing file.
        bytes.truncate(bytes.size() / 2);
        WriteBytes(picture, bytes);
        f->frame.reset();
        f->Start({picture}); // no throw: the window is made
        QVERIFY(f->frame->isVisible());
        // Waits with the event loop running, as the error may arrive after Start() has returned.
        QTRY_COMPARE(f->errors.size(), qsizetype(1));
        QVERIFY(f->errors.constFirst().contains(QStringLiteral("cut.bmp")));
        QVERIFY(!f->State().imageLoaded());
        QCOMPARE(f->frame->FilePanel->text(), kUntitledProject);
    }

    void aDamagedSettingsFileMeansAFirstStart() {
        // Removed before the file is written, so that nothing the old window stores can replace
        // the damaged content.
        f->frame.reset();
        QDir(f->settingsDir.path()).mkpath("Dravolin");
        // Doubled backslashes reach the file as escape text for the settings reader to decode; the
        // three bytes at the end go in raw.
        WriteBytes(f->settingsDir.filePath("Dravolin/dravolin.conf"),
                   "[window]\ngeometry=@ByteArray(\\x1\\x2garbage)\n[General]\nrecentFiles=\\0\\0\n\x01\x02\xff");
        f->frame = std::make_unique<TApplicationFrame>(f->seams);
        QCOMPARE(f->frame->size(), QSize(640, 480));
        QVERIFY(f->errors.isEmpty() && f->seams->messages.empty());
        // The broken list may decode to nothing or to one odd entry, and either will do.
        QVERIFY(RecentEntries().size() <= 1);
    }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    // Widgets need the application object, so it is created first and destroyed last.
    dravolin::DravolinApplication application(argc, argv);
    dravolin::OpeningTest test;
    // Returns the number of failed tests, so the exit code is 0 only when all pass. QTest reads
    // the same arguments, which allows a single test to be run by name.
    return QTest::qExec(&test, argc, argv);
}

#include "OpeningTest.moc"
