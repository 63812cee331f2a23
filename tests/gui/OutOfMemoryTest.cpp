// Running out of memory in the middle of a command that replaces, restarts or regrows the document: the
// allocation seam below fails the first, then the second, then the third … large allocation of
// the command in turn, until the command gets through. After each failure the window must hold a
// consistent document — the previous one — and show no picture it no longer has.

#include "FrameTestSupport.h"
#include "io/ProjectFile.h"
#include "segment/ThreadPool.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <new>
#include <thread>

namespace {

// Only allocations this large count: the document's bitmaps, records and row buffers, not Qt's
// small objects, which are not written to survive a failure.
constexpr std::size_t kCountedSize = 1024;
std::atomic<bool> armed{false};
std::atomic<long> allocationsBeforeFailure{0};
std::atomic<bool> failed{false};
// Only the window's thread and the shared pool's, which draw the OutLine in strips whichever
// takes a strip: Qt's helper threads (a file dialog's folder reader) are not the command's work.
const std::thread::id kWindowThread = std::this_thread::get_id();
std::array<std::atomic<std::thread::id>, 64> poolThreads{};

bool CommandThread() {
    const std::thread::id self = std::this_thread::get_id();
    return self == kWindowThread ||
           std::any_of(poolThreads.begin(), poolThreads.end(), [&](const auto& id) { return id.load() == self; });
}

// Gives every thread of the shared pool one task that waits until all have one: each thread
// then says who it is.
void RecordPoolThreads() {
    dravolin::ThreadPool& pool = dravolin::ThreadPool::Shared();
    const int threads = std::min<int>(pool.Threads(), static_cast<int>(poolThreads.size()));
    std::atomic<int> started{0};
    pool.Run(threads, [&](int task) {
        poolThreads[static_cast<std::size_t>(task)] = std::this_thread::get_id();
        ++started;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (started < threads && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
    });
}

} // namespace

void* operator new(std::size_t size) {
    if (armed && size >= kCountedSize && CommandThread() && allocationsBeforeFailure-- == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace dravolin {

class OutOfMemoryTest : public QObject {
    Q_OBJECT

  private:
    // The document before the command: wide enough that even its row buffers count.
    static Bitmap Previous() { return GradientPicture(400, 60); }

    static void ExpectConsistent(const FrameFixture& f) {
        const FrameInspector s = f.State();
        if (s.imageLoaded()) {
            QVERIFY(s.colorImage() && s.outLineImage());
            const int width = s.colorImage()->Width();
            const int height = s.colorImage()->Height();
            QCOMPARE(s.richPixels().size(), std::size_t(width) * height);
            QCOMPARE(s.outLineImage()->Width(), width);
            QCOMPARE(s.outLineImage()->Height(), height);
        }
        const Bitmap* shown = f.frame->ZoomedImage->Picture();
        QVERIFY(shown == nullptr || (s.viewImage() && shown == &*s.viewImage()));
    }

    // Runs `command` on a fresh window holding the previous document, failing the command's
    // allocations one after another (the command arms the seam with TriggerArmed); the checks
    // look at the document after each failure and after the run that got through.
    void FailEachAllocationOf(const std::function<void(FrameFixture&)>& command,
                              const std::function<void(FrameFixture&)>& checkAfterFailure,
                              const std::function<void(FrameFixture&)>& checkAfterSuccess) {
        int failures = 0;
        for (long allowed = 0;; ++allowed) {
            FrameFixture f;
            f.Start();
            f.Open(WritePicture(f.dir, "previous.bmp", Previous()));
            f.seams->paths.clear();
            failed = false;
            allowed_ = allowed;
            command(f);
            ExpectConsistent(f);
            if (QTest::currentTestFailed()) {
                return;
            }
            f.frame->grab(); // paints whatever the view shows
            // Through: nothing failed, or only what the window may do without (the recent list).
            if (!failed || f.errors.isEmpty()) {
                checkAfterSuccess(f);
                break;
            }
            ++failures;
            QCOMPARE(f.errors, QStringList{QStringLiteral("There is not enough memory for this.")});
            checkAfterFailure(f);
            if (QTest::currentTestFailed()) {
                qWarning("after failing allocation %ld", allowed);
                return;
            }
        }
        qInfo("%d allocations failed in turn", failures);
        QVERIFY2(failures >= 3, "the command made fewer large allocations than expected");
    }

    // Triggers the action with the seam armed, through its real triggered() signal; Qt's own
    // painting afterwards runs disarmed.
    void TriggerArmed(FrameFixture&, QAction* action) const {
        RunArmed([action] { action->trigger(); });
    }

    // Runs the user's action with the seam armed; Qt's own painting afterwards runs disarmed.
    void RunArmed(const std::function<void()>& userAction) const {
        // Repaints still pending from opening the previous document are not the command's: a
        // command that reads or writes on a worker lets them run while it waits.
        QCoreApplication::processEvents();
        allocationsBeforeFailure = allowed_;
        armed = true;
        userAction();
        armed = false;
        QCoreApplication::processEvents();
    }

    long allowed_ = 0;

    static void ExpectPrevious(FrameFixture& f) {
        QVERIFY(f.State().imageLoaded());
        QCOMPARE(*f.State().colorImage(), Previous());
        QCOMPARE(f.frame->FilePanel->text(), kUntitledProject);
        QCOMPARE(f.frame->SensitivityEdit->text(), QStringLiteral("50"));
    }

    // The document as a command found it, to compare with what a failure of it leaves.
    struct Kept {
        std::vector<RichPixel> pixels;
        std::optional<Bitmap> outLine;
        int groupCount = 0;
        QString undo; // the Undo entry's caption, which names the last step
        QString sensitivity;
    } kept_;

    void Keep(FrameFixture& f) {
        kept_ = {f.State().richPixels(), *f.State().outLineImage(), f.State().pixGroupCount(),
                 f.frame->EditUndo->text(), f.frame->SensitivityEdit->text()};
    }

    void ExpectKept(FrameFixture& f) const {
        QVERIFY(f.State().richPixels() == kept_.pixels); // groups, edit states and colours
        QVERIFY(*f.State().outLineImage() == *kept_.outLine);
        QCOMPARE(f.State().pixGroupCount(), kept_.groupCount);
        QCOMPARE(f.frame->SensitivityEdit->text(), kept_.sensitivity);
        QCOMPARE(f.frame->EditUndo->text(), kept_.undo); // the history where it was
    }

  private slots:
    void openImage() {
        FailEachAllocationOf(
            [this](FrameFixture& f) {
                f.seams->paths.push_back(WritePicture(f.dir, "next.bmp", GradientPicture(320, 80)));
                TriggerArmed(f, f.frame->FileOpenImage);
            },
            ExpectPrevious,
            [](FrameFixture& f) { QCOMPARE(*f.State().colorImage(), GradientPicture(320, 80)); });
    }

    void openOutLine() {
        FailEachAllocationOf(
            [this](FrameFixture& f) {
                const QString path = f.dir.filePath("next.dvl");
                std::vector<RichPixel> pixels(300 * 50);
                for (std::size_t i = 0; i < pixels.size(); ++i) {
                    pixels[i].red = static_cast<uint8_t>(i);
                }
                WriteProjectFile(path.toStdString(), 1, 300, 50, pixels, 30);
                f.seams->paths.push_back(path);
                TriggerArmed(f, f.frame->FileOpenOutLine);
            },
            ExpectPrevious,
            [](FrameFixture& f) {
                QCOMPARE(f.State().colorImage()->Width(), 300);
                QCOMPARE(f.frame->SensitivityEdit->text(), QStringLiteral("30"));
            });
    }

    void openThatFailsLateKeepsTheGroupsAndTheHistory() {
        FailEachAllocationOf(
            [this](FrameFixture& f) {
                f.frame->EditMoreAutoOutLine->trigger(); // a step, and groups grown here
                Keep(f);
                f.seams->paths.push_back(f.dir.filePath("kept.dvl")); // saved: the open asks nothing
                f.frame->FileSaveOutLine->trigger();
                f.seams->paths.push_back(WritePicture(f.dir, "next.bmp", GradientPicture(320, 80)));
                TriggerArmed(f, f.frame->FileOpenImage);
            },
            [this](FrameFixture& f) {
                ExpectKept(f);
                // The next step records the groups as grown for this picture: its undo gives
                // back exactly what was there, not a growth at the other picture's threshold.
                const Document before = f.State().document().Clone();
                f.frame->EditLessAutoOutLine->trigger();
                f.frame->EditUndo->trigger();
                QVERIFY(f.State().document() == before);
                f.frame->EditUndo->trigger(); // and the step from before the open is still there
                QCOMPARE(f.frame->SensitivityEdit->text(), QStringLiteral("50"));
            },
            [](FrameFixture& f) { QCOMPARE(*f.State().colorImage(), GradientPicture(320, 80)); });
    }

    void newOutLine() {
        FailEachAllocationOf(
            [this](FrameFixture& f) { TriggerArmed(f, f.frame->FileNewOutLine); },
            [](FrameFixture& f) {
                // The picture stays; its OutLine is left white, with no groups, until regrown.
                QCOMPARE(*f.State().colorImage(), Previous());
                const Bitmap& outLine = *f.State().outLineImage();
                for (int y = 0; y < outLine.Height(); ++y) {
                    for (int x = 0; x < outLine.Width(); ++x) {
                        QCOMPARE(outLine.ScanLine(y)[3 * x], uint8_t(255));
                    }
                }
                for (const RichPixel& pixel : f.State().richPixels()) {
                    QCOMPARE(pixel.group, kNoGroup);
                }
            },
            [](FrameFixture& f) { QCOMPARE(f.frame->SensitivityEdit->text(), QStringLiteral("1")); });
    }

    // A change of the whole OutLine that fails halfway, or whose undo step cannot be recorded,
    // leaves groups, edits, OutLine and sensitivity as they were: a regrowth from a menu command
    // or a digit typed into the box, and AutoCleanUp.
    void changeOfTheWholeOutLine_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sensitivityAfter");
        QTest::newRow("More AutoOutLine") << "more" << "51";
        QTest::newRow("a digit typed into the box") << "typed" << "100";
        QTest::newRow("AutoCleanUp") << "cleanUp" << "50";
    }

    void changeOfTheWholeOutLine() {
        QFETCH(QString, command);
        QFETCH(QString, sensitivityAfter);
        FailEachAllocationOf(
            [this, command](FrameFixture& f) {
                f.Stroke(200, 30); // a hand edit, which must survive too
                Keep(f);
                if (command == "typed") {
                    f.frame->SensitivityEdit->end(false);
                    RunArmed([&f] { QTest::keyClick(f.frame->SensitivityEdit, Qt::Key_7); }); // "507": 100
                } else {
                    TriggerArmed(f, command == "more" ? f.frame->EditMoreAutoOutLine : f.frame->EditAutoCleanUp);
                }
            },
            [this](FrameFixture& f) { ExpectKept(f); },
            [this, sensitivityAfter](FrameFixture& f) {
                QCOMPARE(f.frame->SensitivityEdit->text(), sensitivityAfter);
                QVERIFY(f.frame->EditUndo->text() != kept_.undo);
            });
    }

    // Undoing a regrowth regrows the groups it had: when that fails, the document and the
    // history stay where they were.
    void undoOfARegrowth() {
        FailEachAllocationOf(
            [this](FrameFixture& f) {
                f.frame->EditMoreAutoOutLine->trigger();
                Keep(f);
                TriggerArmed(f, f.frame->EditUndo);
            },
            [this](FrameFixture& f) { ExpectKept(f); },
            [](FrameFixture& f) { QCOMPARE(f.frame->SensitivityEdit->text(), QStringLiteral("50")); });
    }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    dravolin::DravolinApplication application(argc, argv);
    RecordPoolThreads();
    dravolin::OutOfMemoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OutOfMemoryTest.moc"
