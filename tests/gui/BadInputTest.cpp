// What the user sees for every kind of bad input or unwritable place, and that the open document
// and the files on disk stay as they were.

#include "../support/ScratchFilesystem.h"
#include "FrameTestSupport.h"
#include "io/ProjectFile.h"
#include "app/PictureView.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <climits>

namespace dravolin {

namespace {

// Copies the four bytes of each word as they lie in memory, so the words keep the machine's own
// byte order; {1, 0, 5, 50} gives 16 bytes.
QByteArray Words(std::initializer_list<int32_t> words) {
    QByteArray bytes;
    for (int32_t word : words) {
        bytes.append(reinterpret_cast<const char*>(&word), 4);
    }
    return bytes;
}

// Everything a failed command must leave alone.
struct Snapshot {
    Bitmap colour;
    Bitmap outLine;
    std::vector<RichPixel> records;
    QString filePanel;
    QString box;
    QString zoom;

    // Both images are dereferenced, so a document must be open before a snapshot is taken.
    // Everything is held by value, which lets a snapshot from before a command be compared with
    // one from after it.
    explicit Snapshot(const FrameFixture& f)
        : colour(*f.State().colorImage()), outLine(*f.State().outLineImage()),
          records(f.State().richPixels()), filePanel(f.frame->FilePanel->text()),
          box(f.frame->SensitivityEdit->text()), zoom(f.frame->ZoomPanel->text()) {}

    // The defaulted comparison goes member by member, so a member added to the struct joins the
    // check by itself.
    bool operator==(const Snapshot&) const = default;
};

} // namespace

// Each test starts with a fresh window holding a saved 24 × 16 project. A test queues the paths
// and answers that the dialogs will take, triggers a menu command, then reads the messages or
// errors it left behind. Refusals are checked by comparing a snapshot from before the command with
// one from after it.
class BadInputTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<FrameFixture> f;
    QString projectPath;

    // Opens `path` as a project and gives the one message shown.
    QString OpenProject(const QString& path) {
        // Earlier messages are dropped so that the count covers this open alone. Any count but one
        // comes back as text, and "(0 messages)" is how callers recognise an open that went
        // through quietly.
        f->seams->messages.clear();
        f->seams->paths.push_back(path);
        f->frame->FileOpenOutLine->trigger();
        return f->seams->messages.size() == 1 ? f->seams->messages[0].text : QStringLiteral("(%1 messages)").arg(f->seams->messages.size());
    }

    // Opens `path` as an image and gives the error shown, if any.
    QString OpenImage(const QString& path) {
        // Image errors are gathered in f->errors, apart from the message boxes that OpenProject
        // counts. An empty result means the image opened without complaint.
        f->errors.clear();
        f->seams->paths.push_back(path);
        f->TriggerFromEventLoop(f->frame->FileOpenImage);
        return f->errors.isEmpty() ? QString() : f->errors.constFirst();
    }

  private slots:
    // Saving right after opening leaves no unsaved edits. Otherwise the next open would first ask
    // about them, and OpenProject would count that question as a message.
    void init() {
        f = std::make_unique<FrameFixture>();
        f->Start();
        f->Open(WritePicture(f->dir, "start.bmp", GradientPicture(24, 16)));
        projectPath = f->dir.filePath("start.dvl");
        f->seams->paths.push_back(projectPath);
        f->frame->FileSaveOutLine->trigger();
        f->frame->EditSelectFineBrush->trigger();
    }
    void cleanup() { f.reset(); }

    void projectsCutAnywhereAreRefused() {
        const QByteArray whole = Bytes(projectPath);
        // 12 bytes of version, width and height, then 24 × 16 = 384 records of 8 bytes, then 4
        // bytes of sensitivity: 3088 in all.
        QCOMPARE(whole.size(), 16 + 8 * 24 * 16);
        const Snapshot before(*f);
        std::vector<int> cuts;
        for (int cut = 0; cut < 16; ++cut) {
            cuts.push_back(cut);
        }
        // Past the header at byte 12, 16 and 19 end inside the first record and 20 just after it.
        // 3083 is one byte short of the last record, 3084 has all records but no sensitivity, and
        // 3087 lacks one byte of it.
        for (int cut : {16, 17, 19, 20, 100, 12 + 8 * 24 * 16 - 1, 12 + 8 * 24 * 16, int(whole.size()) - 1}) {
            cuts.push_back(cut);
        }
        for (int cut : cuts) {
            const QString path = f->dir.filePath(QStringLiteral("cut%1.dvl").arg(cut));
            WriteBytes(path, whole.left(cut));
            QCOMPARE(OpenProject(path), QStringLiteral("Failure reading Dravolin! file"));
            QVERIFY2(Snapshot(*f) == before, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
    }

    void projectsWithImpossibleSizesAreRefused() {
        const Snapshot before(*f);
        // 60000 × 60000 is 3,600,000,000, more than a signed 32-bit number holds. Two negative
        // sides multiply to a positive number, so a check of the product alone would miss the last
        // pair.
        const struct {
            int32_t width, height;
        } sizes[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -1}, {1, INT32_MAX}, {INT32_MAX, 1}, {60000, 60000}, {INT32_MIN, INT32_MIN}};
        for (const auto& size : sizes) {
            const QString path = f->dir.filePath(QStringLiteral("size.dvl"));
            // With a zero side there are no records, so the fourth word stands where the
            // sensitivity belongs and the file is complete. It has to be refused for its size, not
            // for being short.
            WriteBytes(path, Words({1, size.width, size.height, 50}) + QByteArray(64, '\0'));
            QCOMPARE(OpenProject(path), QStringLiteral("Failure reading Dravolin! file"));
            QVERIFY(Snapshot(*f) == before);
        }
    }

    void projectsWithAnyGroupsAndStatesOpenAndSaveAsStored() {
        // Every edit state value, and group numbers no growing would give.
        const int32_t width = 16, height = 16;
        std::vector<RichPixel> pixels(width * height);
        // The picture has 256 pixels, numbered 0 to 255, so width * height is the first number
        // past the last pixel.
        const int32_t oddGroups[] = {-1, -2, INT32_MIN, INT32_MAX, width * height, width * height + 5, 0, 7};
        for (int32_t i = 0; i < width * height; ++i) {
            // 256 pixels and a one-byte state: each value from 0 to 255 is used exactly once.
            pixels[i].editState = static_cast<uint8_t>(i);
            pixels[i].group = oddGroups[i % 8];
            pixels[i].red = static_cast<uint8_t>(i * 7);
        }
        const QString path = f->dir.filePath("odd.dvl");
        QCOMPARE(WriteProjectFile(path.toStdString(), 1, width, height, pixels, 50), ProjectWriteStatus::Written);
        f->frame->SensitivityEdit->setText(QStringLiteral("50")); // the stored groups are kept
        QCOMPARE(OpenProject(path), QStringLiteral("(0 messages)"));
        QCOMPARE(f->State().richPixels(), pixels);
        // Every command still works over them.
        f->Stroke(5, 5);
        // Answers are queued ahead so that a question raised by the commands below does not find
        // the queue empty.
        f->seams->answers.assign(3, FrameSeams::Answer::No);
        f->frame->EditAutoCleanUp->trigger();
        f->frame->ViewSelectOutLineAlone->trigger();
        f->frame->ZoomZoomIn->trigger();
        const QString saved = f->dir.filePath("odd-saved.dvl");
        f->seams->paths.push_back(saved);
        f->frame->FileSaveOutLineAs->trigger();
        QCOMPARE(Bytes(saved).size(), 16 + 8 * width * height);
        // The save has just cleared the unsaved edits, so this open must show no question either.
        QCOMPARE(OpenProject(saved), QStringLiteral("(0 messages)"));
    }

    void badImagesAreRefusedAndAwkwardOnesOpen() {
        const Snapshot before(*f);
        const QString empty = f->dir.filePath("empty.jpg");
        WriteBytes(empty, {});
        const QString text = f->dir.filePath("text.bmp");
        WriteBytes(text, "just some words\n");
        QByteArray bmp = Bytes(WritePicture(f->dir, "whole.bmp", GradientPicture(30, 30)));
        const QString truncated = f->dir.filePath("truncated.bmp");
        WriteBytes(truncated, bmp.left(bmp.size() / 2));
        const QString huge = f->dir.filePath("huge.bmp");
        // The first 54 bytes of a BMP are its two headers. With both sides overwritten the file
        // promises 400 million pixels and holds none.
        QByteArray header = bmp.left(54);
        const int32_t side = 20000;
        // The width lies at byte 18 and the height at byte 22, neither a multiple of four, so the
        // bytes are copied rather than written through an int32_t pointer.
        std::memcpy(header.data() + 18, &side, 4);
        std::memcpy(header.data() + 22, &side, 4);
        WriteBytes(huge, header);
        for (const QString& path : {empty, text, truncated, huge, f->dir.filePath("missing.bmp"), f->dir.path()}) {
            const QString error = OpenImage(path);
            // The error must name the file it is about, which also makes an empty error fail here.
            QVERIFY2(error.contains(path), qPrintable(error));
            QVERIFY(Snapshot(*f) == before);
        }
        for (const QSize size : {QSize(1, 1), QSize(1, 65535), QSize(65535, 1)}) {
            const QString path = WritePicture(f->dir, "awkward.bmp", GradientPicture(size.width(), size.height()));
            QCOMPARE(OpenImage(path), QString());
            QCOMPARE(f->State().colorImage()->Width(), size.width());
            // One side is widened before multiplying, so the product is worked out as std::size_t
            // and matches the type of size().
            QCOMPARE(f->State().richPixels().size(), std::size_t(size.width()) * size.height());
            // Thinning and zooming out have no result to compare here; they must simply cope with
            // a side of one pixel.
            f->frame->EditAutoCleanUp->trigger();
            f->frame->ZoomZoomOut->trigger();
        }
    }

    void unwritablePlacesKeepTheOldFiles() {
        // The stroke gives the document something unsaved, so the loop can check that a failed
        // save does not mark it as saved.
        f->Stroke(3, 3);
        const QByteArray oldProject = Bytes(projectPath);
        // A folder where the file should go, and a folder that is not there.
        QDir(f->dir.path()).mkdir("folder.dvl");
        struct Target {
            QString path;
            const char* message;
        };
        const Target targets[] = {
            {f->dir.filePath("folder.dvl"), "Cannot open Dravolin! file for writing"},
            {f->dir.filePath("no/such/folder.dvl"), "Cannot open Dravolin! file for writing"},
        };
        const QString name = f->frame->FilePanel->text();
        for (const Target& target : targets) {
            f->seams->messages.clear();
            f->seams->paths.push_back(target.path);
            f->frame->FileSaveOutLineAs->trigger();
            QCOMPARE(f->MessageTexts(), std::vector<QString>{QString::fromLatin1(target.message)});
            QVERIFY(f->State().outLineEdited());
            QCOMPARE(f->frame->FilePanel->text(), name); // the project's name, not the file never written
        }
        QCOMPARE(Bytes(projectPath), oldProject);
    }

    void aFullOrReadOnlyDiskKeepsTheOldFiles() {
        // The disk is a local, so it is gone before cleanup() destroys the fixture whose folder it
        // is mounted in.
        testing::ScratchFilesystem disk(f->dir.filePath("disk").toStdString(), 16 * 1024);
        if (!disk.Available()) {
            QSKIP("this machine does not let the test mount a small filesystem");
        }
        // A picture whose project (16 + 8 × 96 × 96 bytes) fills more than the disk.
        f->Open(WritePicture(f->dir, "big.bmp", GradientPicture(96, 96)));
        const QString target = QString::fromStdString((disk.Path() / "old.dvl").string());
        WriteBytes(target, "the previous project");
        f->seams->messages.clear();
        f->seams->paths.push_back(target);
        f->frame->FileSaveOutLineAs->trigger();
        // The file could be opened but not filled, hence a different message from the one for a
        // place that cannot be opened.
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("Failure writing Dravolin! file")});
        QCOMPARE(Bytes(target), QByteArray("the previous project"));
        // Hidden files are counted too, so a half-written temporary file left beside the old
        // project would fail this.
        QCOMPARE(QDir(QString::fromStdString(disk.Path().string())).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // The export says why in the error box.
        f->seams->paths.push_back(QString::fromStdString((disk.Path() / "old.bmp").string()));
        f->TriggerFromEventLoop(f->frame->FileSaveBMP);
        QCOMPARE(f->errors.size(), 1);
        QVERIFY2(f->errors.constFirst().contains(QStringLiteral("No space left")), qPrintable(f->errors.constFirst()));

        // On a read-only disk the save already fails at opening, so the message changes while the
        // old project still has to survive.
        QVERIFY(disk.MakeReadOnly());
        f->seams->messages.clear();
        f->seams->paths.push_back(target);
        f->frame->FileSaveOutLineAs->trigger();
        QCOMPARE(f->MessageTexts(), std::vector<QString>{QStringLiteral("Cannot open Dravolin! file for writing")});
        QCOMPARE(Bytes(target), QByteArray("the previous project"));
    }
};

} // namespace dravolin

int main(int argc, char* argv[]) {
    // The application object must exist before init() builds the first window. The result of qExec
    // becomes the exit status, zero when no test failed.
    dravolin::DravolinApplication application(argc, argv);
    dravolin::BadInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BadInputTest.moc"
