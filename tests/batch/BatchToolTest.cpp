// Runs the dravolin-batch executable on real files, as a user would.

#include "../engine/ImageFiles.h"
#include "../engine/TestImages.h"
#include "BatchToolRunner.h"
#include "../engine/TempDir.h"
#include "document/Document.h"
#include "io/BmpWriter.h"
#include "io/ColorImageReader.h"
#include "io/ProjectFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QXmlStreamReader>

#include <cstring>

#include <filesystem>

namespace dravolin {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using testing::RunBatchTool;
using testing::ToolRun;

// Counts the entries directly in the folder, subfolders and hidden files included, so a left-over
// temporary file raises the count. The default-made iterator is the end of the listing.
std::size_t FileCount(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

// Gives each test a folder of pictures and a separate place for results. The tool writes into the
// subfolder "o", so expected files and link targets can lie in `out` itself without changing the
// count of what the tool wrote.
class BatchTool : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(out.Path() / "o");
        // The 40 × 30 pixels of this picture are behind the file sizes that the tests work out.
        testing::WriteTwoColourJpeg(in.File("photo.jpg"), 40, 30, {230, 40, 40}, {40, 40, 230});
    }

    // RunBatchTool passes its text through a shell, so paths are put in single quotes. A path that
    // itself holds a single quote would end the quoting early.
    std::string Quoted(const std::string& path) const { return "'" + path + "'"; }
    std::string OutDir() const { return (out.Path() / "o").string(); }

    TempDir in;
    TempDir out;
};

TEST_F(BatchTool, WritesWhatTheWindowWouldSaveAndExport) {
    const ToolRun run = RunBatchTool("--bmp --dvl --sensitivity 70 --output-dir " + Quoted(OutDir()) +
                                 " " + Quoted(in.File("photo.jpg")));
    ASSERT_EQ(run.status, 0) << run.output;
    // A run without failures prints nothing; other tests rely on this when they count lines of
    // output.
    EXPECT_EQ(run.output, "");

    // The window's document, opened and set to 70 as a user would.
    Document document = Document::FromPicture(ReadColorImage(in.File("photo.jpg")), {}, Document());
    document.ApplySensitivity(70);
    ASSERT_EQ(WriteBmpFile(out.File("expected.bmp"), *document.outLineImage()), AtomicWriteResult::Written);
    // The size and the sensitivity are repeated by hand here and have to match the fixture's
    // picture and the 70 on the command line.
    ASSERT_EQ(WriteProjectFile(out.File("expected.dvl"), 1, 40, 30, document.richPixels(), 70),
              ProjectWriteStatus::Written);
    // Compared byte by byte, so the tool and the document have to agree on each pixel and also on
    // the headers.
    EXPECT_EQ(ReadBytes(OutDir() + "/photo.bmp"), ReadBytes(out.File("expected.bmp")));
    EXPECT_EQ(ReadBytes(OutDir() + "/photo.dvl"), ReadBytes(out.File("expected.dvl")));
    // 16 + 8 × 1200 = 9616 bytes.
    EXPECT_EQ(ReadBytes(OutDir() + "/photo.dvl").size(), 16u + 8 * 40 * 30);
}

TEST_F(BatchTool, SimplifiesTheRegionsAsTheWindowDoes) {
    const ToolRun run = RunBatchTool("--dvl --regions 2 --min-region 4 --paper a4 --output-dir " +
                                     Quoted(OutDir()) + " " + Quoted(in.File("photo.jpg")));
    ASSERT_EQ(run.status, 0) << run.output;

    // The command line's 4 mm² is 400 in the hundredths that the settings use.
    Document started(ProjectSettings{.regionCount = 2, .smallestRegionHundredthsMm2 = 400});
    // The size of A4 as --paper a4 should give it, spelled out so that the expected result does
    // not depend on the locale of the machine.
    started.SetPaper({210, 297, 10, 10, 10, 10});
    // The paper has to be set on `started` before this call, because the new document takes its
    // settings from there and the smallest region in pixels depends on the paper.
    const Document document = Document::FromPicture(ReadColorImage(in.File("photo.jpg")), {}, started);
    EXPECT_EQ(document.settings().smallestRegion, document.SmallestRegionPixels(400));
    // At 6.3 mm a side, one pixel covers about 40 mm², far more than the 4 mm² asked for, so the
    // limit comes out as one pixel and not as zero.
    EXPECT_EQ(document.settings().smallestRegion, 1); // a pixel of this picture is 6.3 mm wide on A4
    EXPECT_LE(document.pixGroupCount(), 2);
    ASSERT_EQ(document.WriteProjectFile(out.File("expected.dvl")), ProjectWriteStatus::Written);
    EXPECT_EQ(ReadBytes(OutDir() + "/photo.dvl"), ReadBytes(out.File("expected.dvl")));
}

TEST_F(BatchTool, BadFilesFailOneByOneAndTheOthersAreStillDone) {
    const std::vector<uint8_t> jpeg = ReadBytes(in.File("photo.jpg"));
    WriteBytes(in.File("empty.jpg"), {});
    WriteBytes(in.File("text.jpg"), {'n', 'o', 't', '\n'});
    // The start of a real JPEG: it is recognised as one but ends long before the picture does.
    WriteBytes(in.File("cut.jpg"), std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100));
    // 8 pixels of 3 bytes are 24 bytes a row, with no padding, and 8 rows make the 192 bytes.
    // Cutting the file to 100 bytes leaves less than the header promises.
    std::vector<uint8_t> bmp = testing::BmpBytes({8, 8, 24, 0, {}, std::vector<uint8_t>(192, 9)});
    bmp.resize(100);
    WriteBytes(in.File("short.bmp"), bmp);
    WriteBytes(in.File("renamed.jpeg"), jpeg); // a good JPEG under another name: it is done
    // Only the header claims this size; there are no pixels behind it. The tool has to refuse it
    // from the numbers alone.
    WriteBytes(in.File("huge.bmp"), testing::BmpBytes({100000, 100000, 24, 0, {}, {}}));
    // 16,385 squared is 268,468,225 pixels, just above 16,384 squared. At one bit a pixel the data
    // would be modest, so it is the number of pixels that is put to the test.
    WriteBytes(in.File("toomany.bmp"), testing::BmpBytes({16385, 16385, 1, 0, {}, {}}));
    std::filesystem::create_directory(in.File("folder.jpg"));
    const std::vector<std::string> bad = {"empty.jpg", "text.jpg", "cut.jpg", "short.bmp",
                                          "huge.bmp", "toomany.bmp",
                                          "missing.jpg", "folder.jpg"};
    // With two jobs the messages may come in any order, so the checks below look for names and
    // count lines but do not compare the whole text.
    std::string arguments = "--dvl --jobs 2 --output-dir " + Quoted(OutDir());
    for (const std::string& name : bad) {
        arguments += " " + Quoted(in.File(name));
    }
    // The good pictures come last, so they are done only if the failures before them did not end
    // the run.
    arguments += " " + Quoted(in.File("photo.jpg")) + " " + Quoted(in.File("renamed.jpeg"));

    const ToolRun run = RunBatchTool(arguments);

    EXPECT_EQ(run.status, 1);
    for (const std::string& name : bad) {
        EXPECT_NE(run.output.find(in.File(name)), std::string::npos) << name << "\n" << run.output;
    }
    // One line for each bad picture, eight in all: a second message for one of them, or any
    // message for a good picture, would change the count.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), long(bad.size())) << run.output;
    EXPECT_TRUE(std::filesystem::exists(OutDir() + "/photo.dvl"));
    EXPECT_TRUE(std::filesystem::exists(OutDir() + "/renamed.dvl"));
    EXPECT_EQ(FileCount(OutDir()), 2u); // nothing for the bad ones, no temporary left
}

TEST_F(BatchTool, NeverReplacesAFileUnlessAsked) {
    WriteBytes(OutDir() + "/photo.bmp", {1, 2, 3});

    const ToolRun refused = RunBatchTool("--output-dir " + Quoted(OutDir()) + " " + Quoted(in.File("photo.jpg")));
    // A target that exists is a failure of that picture, status 1, and not a usage error, which is
    // 2.
    EXPECT_EQ(refused.status, 1);
    // The message has to tell the user which option would allow the replacement.
    EXPECT_NE(refused.output.find("--overwrite"), std::string::npos) << refused.output;
    EXPECT_EQ(ReadBytes(OutDir() + "/photo.bmp"), (std::vector<uint8_t>{1, 2, 3}));

    const ToolRun replaced = RunBatchTool("--overwrite --output-dir " + Quoted(OutDir()) + " " +
                                      Quoted(in.File("photo.jpg")));
    EXPECT_EQ(replaced.status, 0) << replaced.output;
    // 40 pixels of 3 bytes make rows of 120 bytes, already a multiple of 4, so there is no
    // padding: 54 + 120 × 30 = 3654.
    EXPECT_EQ(ReadBytes(OutDir() + "/photo.bmp").size(), 54u + 120 * 30);
}

TEST_F(BatchTool, NeverWritesAnOutLineOverThePictureItself) {
    const std::vector<uint8_t> picture = testing::BmpBytes({8, 8, 24, 0, {}, std::vector<uint8_t>(192, 9)});
    WriteBytes(in.File("own.bmp"), picture);

    // The output folder is the pictures' own and the default output is a bitmap, so own.bmp would
    // be written onto itself. Even --overwrite must not allow that. The result of photo.jpg has
    // another ending and does not collide.
    const ToolRun run = RunBatchTool("--overwrite --output-dir " + Quoted(in.Path().string()) + " " +
                                     Quoted(in.File("own.bmp")) + " " + Quoted(in.File("photo.jpg")));

    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("it is the picture itself"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(in.File("own.bmp")), picture);
    EXPECT_TRUE(std::filesystem::exists(in.File("photo.bmp"))); // the others are still done
}

TEST_F(BatchTool, AnOutputFolderThatCannotBeWrittenFailsEachImage) {
    const ToolRun run = RunBatchTool("--output-dir " + Quoted(OutDir() + "/missing") + " " +
                                 Quoted(in.File("photo.jpg")));

    EXPECT_EQ(run.status, 1);
    // The message names both the picture that failed and the file that could not be written.
    EXPECT_NE(run.output.find(in.File("photo.jpg")), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("missing/photo.bmp"), std::string::npos) << run.output;
}

TEST_F(BatchTool, ReplacesTheFileALinkPointsToAndKeepsTheLink) {
    std::filesystem::create_directory(out.Path() / "real");
    WriteBytes(out.File("real/kept.bmp"), {'o', 'l', 'd'});
    // A relative link is resolved from the folder that holds it, so from "o" this leads to
    // real/kept.bmp beside it.
    std::filesystem::create_symlink("../real/kept.bmp", OutDir() + "/photo.bmp");

    const ToolRun run = RunBatchTool("--overwrite --output-dir " + Quoted(OutDir()) + " " +
                                     Quoted(in.File("photo.jpg")));

    EXPECT_EQ(run.status, 0) << run.output;
    // Renaming a new file onto the link's own name would have put a regular file in its place; the
    // link has to be followed first.
    EXPECT_TRUE(std::filesystem::is_symlink(OutDir() + "/photo.bmp"));
    EXPECT_EQ(ReadBytes(out.File("real/kept.bmp")).size(), 54u + 120 * 30);
    // Nothing but the target is left in the folder the link leads to, so a temporary file made
    // beside the target is gone too.
    EXPECT_EQ(FileCount(out.Path() / "real"), 1u);
}

TEST_F(BatchTool, TwoPicturesForOneOutputAreAUsageError) {
    std::filesystem::create_directory(in.Path() / "a");
    std::filesystem::create_directory(in.Path() / "b");
    std::filesystem::copy_file(in.File("photo.jpg"), in.File("a/x.jpg"));
    std::filesystem::copy_file(in.File("photo.jpg"), in.File("b/x.jpg"));
    // The clash is found whichever output is chosen, and --overwrite does not excuse it: one
    // picture's result would still replace the other's.
    for (const std::string options : {"", "--overwrite ", "--dvl "}) {
        const ToolRun run = RunBatchTool(options + "--output-dir " + Quoted(OutDir()) + " " +
                                         Quoted(in.File("photo.jpg")) + " " + Quoted(in.File("a/x.jpg")) +
                                         " " + Quoted(in.File("b/x.jpg")));
        EXPECT_EQ(run.status, 2) << options;
        // The two pictures are named in the order of the command line.
        EXPECT_NE(run.output.find(in.File("a/x.jpg") + " and " + in.File("b/x.jpg")), std::string::npos)
            << run.output;
        // photo.jpg clashes with nothing and still has no output, so the names are compared before
        // any picture is processed.
        EXPECT_EQ(FileCount(OutDir()), 0u) << options; // nothing was started
    }
}

TEST_F(BatchTool, OutputsOfOtherKindsWithTheSameNameAreAUsageErrorToo) {
    std::filesystem::copy_file(in.File("photo.jpg"), in.File("a.jpg"));
    std::filesystem::copy_file(in.File("photo.jpg"), in.File("a-strokes.jpg"));
    // The clash is between two kinds of output: --svg-strokes turns a.jpg into a-strokes.svg, and
    // --svg turns a-strokes.jpg into the same name. Comparing the pictures' names alone would not
    // find it.
    const ToolRun run = RunBatchTool("--overwrite --svg --svg-strokes --output-dir " + Quoted(OutDir()) + " " +
                                     Quoted(in.File("a.jpg")) + " " + Quoted(in.File("a-strokes.jpg")));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(in.File("a.jpg") + " and " + in.File("a-strokes.jpg") + " would both write " +
                              OutDir() + "/a-strokes.svg"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(FileCount(OutDir()), 0u);
}

TEST_F(BatchTool, ALimitOnThreadsLeavesTheWorkToTheThreadsThatStarted) {
    // A limit of one task for the user: no thread can start but the tool's own. Root is not held
    // by such a limit, so as root the tool runs as "nobody".
    if (::system("command -v prlimit >/dev/null && command -v setpriv >/dev/null") != 0) {
        GTEST_SKIP() << "prlimit and setpriv (util-linux) are needed";
    }
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts a thread of its own in every process";
#endif
    // As root the test owns these folders, and "nobody" has to be able to enter them, read the
    // pictures and write the results.
    for (const auto& folder : {in.Path(), out.Path(), out.Path() / "o"}) {
        std::filesystem::permissions(folder, std::filesystem::perms::all);
    }
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"}) {
        std::filesystem::copy_file(in.File("photo.jpg"), in.File(name));
        std::filesystem::permissions(in.File(name), std::filesystem::perms::all);
    }
    // 65534 is the usual number of the user "nobody" on Linux. Without root no change of user is
    // needed, as the limit already holds.
    const std::string asNobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // The leak checker stops the world with a thread of its own at exit: not under this limit.
    const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " + asNobody +
                                "prlimit --nproc=1 " + DRAVOLIN_BATCH_PATH + " --jobs 6 --output-dir " +
                                Quoted(OutDir()) + " " + Quoted(in.File("one.jpg")) + " " +
                                Quoted(in.File("two.jpg")) + " " + Quoted(in.File("three.jpg")) + " 2>&1";
    // RunBatchTool puts the tool's path first in its command, but here the variable and the two
    // wrappers have to stand before it, so the pipe is opened by hand.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output(4096, '\0');
    // fread goes on until the buffer is full or the output ends; the string is then cut to what
    // was read.
    output.resize(std::fread(output.data(), 1, output.size(), pipe));
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output; // no abort
    // Six jobs were asked for and no further thread could start, yet the run succeeds and all
    // three pictures are done.
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(FileCount(OutDir()), 3u) << output;
}

TEST_F(BatchTool, AnOutputThatIsNoRegularFileIsRefused) {
    const std::filesystem::path targets = out.Path() / "targets";
    std::filesystem::create_directory(targets);
    // Opening a pipe for writing can block until somebody reads it, so a tool that opened its
    // target before looking at its kind could hang here.
    ASSERT_EQ(::mkfifo((targets / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(targets / "folder");
    std::vector<std::string> kinds = {"pipe", "folder"};
    // The device is the one case that depends on privilege; its entry joins the list only when the
    // node was really made.
    if (::mknod((targets / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        kinds.push_back("device"); // a copy of /dev/null's node: only root may make one
    } else {
        std::printf("without the privilege to make a device node, the device case is skipped\n");
    }
    for (const std::string& kind : kinds) {
        // Removes the link of the round before and not what it leads to; in the first round there
        // is nothing to remove, which is no error.
        std::filesystem::remove(OutDir() + "/photo.dvl");
        std::filesystem::create_symlink(targets / kind, OutDir() + "/photo.dvl");
        const ToolRun run = RunBatchTool("--overwrite --dvl --output-dir " + Quoted(OutDir()) + " " +
                                         Quoted(in.File("photo.jpg")));
        EXPECT_EQ(run.status, 1) << kind;
        EXPECT_NE(run.output.find("it is not a regular file"), std::string::npos) << kind << ": " << run.output;
        // Looks at the target itself, not at the link, to show that the pipe, folder or device was
        // not replaced by a file.
        const std::filesystem::file_status after = std::filesystem::status(targets / kind);
        EXPECT_FALSE(std::filesystem::is_regular_file(after)) << kind << " was replaced";
        EXPECT_TRUE(std::filesystem::is_symlink(OutDir() + "/photo.dvl")) << kind;
    }
}

TEST_F(BatchTool, APictureGetsAllItsOutputsOrNone) {
    // The project cannot be written: a folder holds its name.
    std::filesystem::create_directory(OutDir() + "/photo.dvl");
    // Run once with no bitmap there and once with an old one: after the failure the first has to
    // be absent and the second unchanged.
    for (const bool oldBitmap : {false, true}) {
        if (oldBitmap) {
            WriteBytes(OutDir() + "/photo.bmp", {'o', 'l', 'd'});
        }
        // --overwrite permits replacing the old bitmap, so only the failure of the project can be
        // what keeps it.
        const ToolRun run = RunBatchTool("--bmp --dvl --overwrite --output-dir " + Quoted(OutDir()) +
                                         " " + Quoted(in.File("photo.jpg")));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("photo.dvl"), std::string::npos) << run.output;
        if (oldBitmap) {
            EXPECT_EQ(ReadBytes(OutDir() + "/photo.bmp"), (std::vector<uint8_t>{'o', 'l', 'd'}));
        } else {
            EXPECT_FALSE(std::filesystem::exists(OutDir() + "/photo.bmp"));
        }
        // The folder that blocks the project is itself one entry; the old bitmap is the second.
        EXPECT_EQ(FileCount(OutDir()), oldBitmap ? 2u : 1u); // no temporary left
    }
}

TEST_F(BatchTool, WritesA1BitPngEqualToTheBmpAndRemovesSpecks) {
    const Bitmap picture = testing::SpecksPicture();
    ASSERT_EQ(WriteBmpFile(in.File("dots.bmp"), picture), AtomicWriteResult::Written);
    const auto blackIn = testing::BlackCount;
    // Zero keeps the specks and serves as the measure for 40. Each value has a folder of its own,
    // so both results are there to compare after the loop.
    for (const int specks : {0, 40}) {
        const std::string folder = OutDir() + "/" + std::to_string(specks);
        std::filesystem::create_directory(folder);
        const ToolRun run = RunBatchTool("--bmp --png --dvl --specks " + std::to_string(specks) +
                                         " --output-dir " + Quoted(folder) + " " + Quoted(in.File("dots.bmp")));
        ASSERT_EQ(run.status, 0) << run.output;
        const Bitmap bmp = ReadColorImage(folder + "/dots.bmp");
        const QImage png(QString::fromStdString(folder + "/dots.png"));
        // Checked before the pixels, because a deeper PNG could show the same picture and pass the
        // comparison.
        ASSERT_EQ(png.depth(), 1);
        ASSERT_EQ(png.size(), QSize(120, 90));
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 120; ++x) {
                // A bitmap row holds three bytes a pixel, so pixel x starts at 3 * x.
                ASSERT_EQ(qRed(png.pixel(x, y)), bmp.ScanLine(y)[3 * x]) << x << "," << y;
            }
        }
        const ProjectReadResult project = ReadProjectFile(folder + "/dots.dvl");
        ASSERT_EQ(project.status, ProjectReadStatus::Read);
        EXPECT_EQ(project.project.settings.smallestPiece, specks);
        // 16 + 8 × 10,800 = 86,416 bytes without speck removal. With it the file is 16 bytes
        // longer, so a project that does not use the setting keeps the plain size.
        EXPECT_EQ(ReadBytes(folder + "/dots.dvl").size(), 16u + 8 * 120 * 90 + (specks == 0 ? 0 : 16));
    }
    const Bitmap all = ReadColorImage(OutDir() + "/0/dots.bmp");
    const Bitmap cleaned = ReadColorImage(OutDir() + "/40/dots.bmp");
    // Fewer black pixels show that specks went; the lower bound below shows that the drawing did
    // not go with them.
    EXPECT_LT(blackIn(cleaned), blackIn(all));
    EXPECT_GT(blackIn(cleaned), 100); // the rectangle's outline stays
}

// Outlines, single strokes and regions in SVG and PDF, each a whole file, written with the others
// or not at all.
TEST_F(BatchTool, WritesTheVectorOutputsAllOrNone) {
    ASSERT_EQ(WriteBmpFile(in.File("dots.bmp"), testing::SpecksPicture()), AtomicWriteResult::Written);
    // Ends with --output-dir, so both runs below have to add the folder directly after it.
    const std::string outputs =
        "--svg --pdf --svg-strokes --pdf-strokes --svg-regions --pdf-regions --line-weight 0.5 --output-dir ";
    const ToolRun run = RunBatchTool(outputs + Quoted(OutDir()) + " " + Quoted(in.File("dots.bmp")));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* name : {"dots.svg", "dots-strokes.svg", "dots-regions.svg"}) {
        const std::vector<uint8_t> bytes = ReadBytes(OutDir() + "/" + name);
        QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        int paths = 0;
        while (!xml.atEnd()) {
            // Adds 1 for each path or circle that starts and 0 otherwise. readNext stands first,
            // so the reader moves on in each round, whatever it finds.
            paths += xml.readNext() == QXmlStreamReader::StartElement &&
                     (xml.name() == u"path" || xml.name() == u"circle");
        }
        // The loop also ends at the first error, since atEnd is then true; without this check a
        // broken file could pass with the paths counted so far.
        EXPECT_FALSE(xml.hasError()) << name;
        EXPECT_GE(paths, 5) << name; // the rectangle and the four dots
    }
    for (const char* name : {"dots.pdf", "dots-strokes.pdf", "dots-regions.pdf"}) {
        const std::string path = OutDir() + "/" + name;
        // Drawing the page with another program shows that the PDF can be read. The low resolution
        // keeps it quick. It needs pdftoppm on the machine, and the page image lands beside the
        // PDF.
        EXPECT_EQ(std::system(("pdftoppm -r 10 -singlefile " + Quoted(path) + " " +
                               Quoted(path + "-page") + " >/dev/null 2>&1").c_str()), 0) << name;
    }

    // One output in the way: no new file at all for that picture.
    const std::string again = OutDir() + "/again";
    // Makes the folder "again" and, inside it, a folder with the name of one of the six outputs,
    // which cannot be replaced by a file.
    std::filesystem::create_directories(again + "/dots-strokes.pdf");
    const ToolRun blocked = RunBatchTool(outputs + Quoted(again) + " --overwrite " + Quoted(in.File("dots.bmp")));
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.output.find("dots-strokes.pdf"), std::string::npos) << blocked.output;
    // The one entry is the blocking folder: the other five outputs were not written and no
    // temporary file was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(again), {}), 1);
}

// A paint-by-number sheet: the PDF has the sheet and the legend page, the SVG the sheet and the
// legend side by side, the PNG the solution at the picture's size; with the user's palette its
// paints are on the legend by name.
TEST_F(BatchTool, WritesAPaintByNumberSheetLegendAndSolution) {
    ASSERT_EQ(WriteBmpFile(in.File("dots.bmp"), testing::SpecksPicture()), AtomicWriteResult::Written);
    std::FILE* palette = std::fopen(in.File("mine.gpl").c_str(), "w");
    // Three paints with names, so that the legend can be searched for one of them below.
    std::fputs("GIMP Palette\nName: Mine\n255 255 255 Paper white\n0 0 0 Ink black\n200 30 30 Poppy red\n", palette);
    std::fclose(palette);
    const ToolRun run = RunBatchTool("--pbn --palette " + Quoted(in.File("mine.gpl")) + " --output-dir " +
                                     Quoted(OutDir()) + " " + Quoted(in.File("dots.bmp")));
    ASSERT_EQ(run.status, 0) << run.output;
    FILE* info = popen(("pdfinfo " + Quoted(OutDir() + "/dots-pbn.pdf")).c_str(), "r");
    char line[256];
    std::string pages;
    while (std::fgets(line, sizeof line, info)) {
        // Keeps only the line with the number of pages; the other lines of pdfinfo hold digits too
        // and could match by accident.
        pages += std::strncmp(line, "Pages:", 6) == 0 ? line : "";
    }
    EXPECT_EQ(pclose(info), 0);
    EXPECT_NE(pages.find(" 2"), std::string::npos) << pages;
    const std::vector<uint8_t> bytes = ReadBytes(OutDir() + "/dots-pbn.svg");
    const QByteArray svg(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QXmlStreamReader xml(svg);
    QStringList groups;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"g") {
            // Collects the ids of the groups, by which the parts of the drawing can be told apart
            // without comparing any shapes.
            groups << xml.attributes().value("id").toString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(groups.contains("sheet") && groups.contains("numbers") && groups.contains("legend"))
        << groups.join(' ').toStdString();
    // The name comes from the palette file alone, so finding it shows that the legend uses the
    // user's paints.
    EXPECT_TRUE(svg.contains("Ink black"));
    const QImage solution(QString::fromStdString(OutDir() + "/dots-colours.png"));
    EXPECT_EQ(solution.size(), QSize(120, 90));

    // A sheet with a single colour is refused as a usage error, status 2, and not as a failure of
    // the picture.
    EXPECT_EQ(RunBatchTool("--pbn --colors 1 " + Quoted(in.File("dots.bmp"))).status, 2);
    std::FILE* bad = std::fopen(in.File("bad.gpl").c_str(), "w");
    std::fputs("GIMP Palette\n255 255 255 White\nnot a paint\n", bad);
    std::fclose(bad);
    const ToolRun refused = RunBatchTool("--pbn --palette " + Quoted(in.File("bad.gpl")) + " " + Quoted(in.File("dots.bmp")));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.output.find("line 3"), std::string::npos) << refused.output;
}

TEST_F(BatchTool, ReadsAndWritesNamesThatAreNotUtf8) {
    const std::string latin1 = in.File("caf\xE9.jpg"); // "café" as an old Latin-1 disk names it
    std::filesystem::copy_file(in.File("photo.jpg"), latin1);
    const ToolRun run = RunBatchTool("--bmp --dvl --svg --output-dir " + Quoted(OutDir()) + " " + Quoted(latin1));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* output : {"o/caf\xE9.bmp", "o/caf\xE9.dvl", "o/caf\xE9.svg"}) {
        EXPECT_TRUE(std::filesystem::exists(out.File(output))) << output;
    }
    // Reading the result back and finding the picture's width shows that the file with the odd
    // name has real content.
    EXPECT_EQ(ReadBmpFile(out.File("o/caf\xE9.bmp")).Width(), 40);

    // Named in messages with the byte shown.
    const ToolRun missing = RunBatchTool("--bmp --output-dir " + Quoted(OutDir()) + " " + Quoted(in.File("n\xE9" "ant.png")));
    EXPECT_EQ(missing.status, 1);
    // The expected text holds a backslash, x, E and 9 as four characters, so the message stays
    // readable where the raw byte is not valid UTF-8.
    EXPECT_NE(missing.output.find("n\\xE9ant.png\": No such file or directory"), std::string::npos) << missing.output;
}

TEST_F(BatchTool, AnswersUsageHelpAndVersion) {
    // Status 2 marks a command line that cannot be used, here an empty one and then a job count
    // that is no number; asking for help or the version is a success.
    EXPECT_EQ(RunBatchTool("").status, 2);
    EXPECT_EQ(RunBatchTool("--jobs nine x.jpg").status, 2);
    const ToolRun help = RunBatchTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: dravolin-batch"), std::string::npos);
    const ToolRun version = RunBatchTool("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.output.find("dravolin-batch 1.0"), std::string::npos);
}

} // namespace
} // namespace dravolin
