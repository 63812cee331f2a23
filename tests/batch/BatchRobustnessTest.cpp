// The batch tool on full and read-only disks, awkward pictures, and killed halfway: every target
// is afterwards absent, the old file, or the complete new one.

#include "../engine/ImageFiles.h"
#include "../engine/TempDir.h"
#include "../support/ScratchFilesystem.h"
#include "BatchToolRunner.h"
#include "io/BmpWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves it to the program to declare this; Start hands it on so that the tool runs in the
// test's own environment.
extern char** environ;

namespace dravolin {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Starts the tool without a shell and without waiting, so the returned id is the tool's own and a
// signal sent to it reaches the tool directly. The caller has to collect the process with waitpid.
// Unlike RunBatchTool, it needs no quoting of the arguments and does not capture the output.
pid_t Start(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(DRAVOLIN_BATCH_PATH)};
    for (const std::string& argument : arguments) {
        // The pointers lead into the caller's strings, which outlive the spawn call; posix_spawn
        // does not change them, so the cast is only for its signature.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn(&pid, DRAVOLIN_BATCH_PATH, nullptr, nullptr, argv.data(), environ);
    return pid;
}

// A checkered pattern of cells 7 pixels wide and 5 high, giving the tool edges to find at any
// size. It sets the first of a pixel's three bytes: at (7, 0) the sum is 1 + 0, odd, so 200; at
// (7, 5) it is 1 + 1, even, so 10.
Bitmap Stripes(int32_t width, int32_t height) {
    Bitmap picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            picture.ScanLine(y)[3 * x] = static_cast<uint8_t>((x / 7 + y / 5) % 2 ? 200 : 10);
        }
    }
    return picture;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before tests compare
    // them with a fixed list. Hidden names are in it too, which is how a left-over temporary file
    // would show.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BatchRobustness, AwkwardlyShapedPicturesWork) {
    TempDir dir;
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 65535}, std::pair{65535, 1}}) {
        const std::string image = dir.File("shape.bmp");
        ASSERT_EQ(WriteBmpFile(image, Stripes(width, height)), AtomicWriteResult::Written);
        // The same names are used for all three shapes, so from the second one on the project
        // exists already and --overwrite is needed.
        const testing::ToolRun run = testing::RunBatchTool("--dvl --overwrite --output-dir '" + dir.File("") + "' '" + image + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        // 16 bytes and 8 more for each pixel: 24 for the single pixel, 524,296 for the two long
        // shapes.
        EXPECT_EQ(ReadBytes(dir.File("shape.dvl")).size(), 16u + 8u * width * height);
    }
}

TEST(BatchRobustness, AFullDiskLeavesTheOldFileAndNoScraps) {
    TempDir dir;
    // Too small for the result on purpose: a 24-bit bitmap of 120 × 90 takes 54 + 360 × 90 =
    // 32,454 bytes, and the disk has 16,384. The three old bytes still fit.
    testing::ScratchFilesystem disk(dir.Path() / "disk", 16 * 1024);
    if (!disk.Available()) {
        GTEST_SKIP() << "this machine does not let the test mount a small filesystem";
    }
    const std::string image = dir.File("photo.bmp");
    ASSERT_EQ(WriteBmpFile(image, Stripes(120, 90)), AtomicWriteResult::Written);
    const std::string target = (disk.Path() / "photo.bmp").string();
    WriteBytes(target, {'o', 'l', 'd'});

    const testing::ToolRun run = testing::RunBatchTool("--overwrite --output-dir '" + disk.Path().string() + "' '" + image + "'");

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(image), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No space left on device"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The full list of names, so a partly written temporary file would fail the test as well.
    EXPECT_EQ(NamesIn(disk.Path()), std::vector<std::string>{"photo.bmp"});
}

TEST(BatchRobustness, AReadOnlyDiskLeavesTheOldFile) {
    TempDir dir;
    testing::ScratchFilesystem disk(dir.Path() / "disk", 1024 * 1024);
    if (!disk.Available()) {
        GTEST_SKIP() << "this machine does not let the test mount a small filesystem";
    }
    const std::string image = dir.File("photo.bmp");
    ASSERT_EQ(WriteBmpFile(image, Stripes(40, 30)), AtomicWriteResult::Written);
    const std::string target = (disk.Path() / "photo.dvl").string();
    WriteBytes(target, {'o', 'l', 'd'});
    // Comes after the old file is written, which would no longer be possible on the read-only
    // disk.
    ASSERT_TRUE(disk.MakeReadOnly());

    const testing::ToolRun run = testing::RunBatchTool("--dvl --overwrite --output-dir '" + disk.Path().string() + "' '" + image + "'");

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Read-only file system"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// USB sticks: FAT and exFAT have no hard links, which an atomic no-clobber creation may not need.
TEST(BatchRobustness, NoClobberWritingWorksOnFatAndExfat) {
    TempDir dir;
    const std::string image = dir.File("photo.bmp");
    ASSERT_EQ(WriteBmpFile(image, Stripes(40, 30)), AtomicWriteResult::Written);
    int mounted = 0;
    for (const std::string type : {"vfat", "exfat"}) {
        testing::LoopFilesystem disk(dir.Path() / type, type);
        if (!disk.Available()) {
            // One missing driver does not hide the other filesystem's result; the test is skipped
            // only when neither could be mounted.
            continue;
        }
        ++mounted;
        const std::string arguments = "--bmp --dvl --output-dir '" + disk.Path().string() + "' '" + image + "'";
        const testing::ToolRun first = testing::RunBatchTool(arguments);
        EXPECT_EQ(first.status, 0) << type << ": " << first.output;
        EXPECT_EQ(ReadBytes((disk.Path() / "photo.dvl").string()).size(), 16u + 8 * 40 * 30) << type;
        // The same command without --overwrite now meets its own outputs and has to refuse them.
        const testing::ToolRun again = testing::RunBatchTool(arguments);
        EXPECT_EQ(again.status, 1) << type;
        EXPECT_NE(again.output.find("already exists"), std::string::npos) << type << ": " << again.output;
        EXPECT_EQ(NamesIn(disk.Path()), (std::vector<std::string>{"photo.bmp", "photo.dvl"})) << type;
    }
    if (mounted == 0) {
        GTEST_SKIP() << "this machine cannot mount a FAT or exFAT disk image (no driver, tool or right)";
    }
}

// Killed at random moments while writing a large OutLine and project over old files.
TEST(BatchRobustness, AKilledRunLeavesEachTargetOldOrWholeNew) {
    TempDir dir;
    const std::string image = dir.File("large.bmp");
    ASSERT_EQ(WriteBmpFile(image, Stripes(3000, 2000)), AtomicWriteResult::Written);
    std::filesystem::create_directory(dir.Path() / "new");
    std::filesystem::create_directory(dir.Path() / "out");
    // The undisturbed run serves twice: its files are what a complete result looks like, and its
    // duration is the span from which the moments of the kills are drawn.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(testing::RunBatchTool("--bmp --dvl --output-dir '" + dir.File("new") + "' '" + image + "'").status, 0);
    const auto full = std::chrono::steady_clock::now() - started;
    const std::vector<uint8_t> newBmp = ReadBytes(dir.File("new/large.bmp"));
    const std::vector<uint8_t> newProject = ReadBytes(dir.File("new/large.dvl"));
    const std::vector<uint8_t> old = {'o', 'l', 'd'};

    std::mt19937 random(5);
    std::uniform_int_distribution<long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(full).count());
    for (int attempt = 0; attempt < 12; ++attempt) {
        // Both targets start as old files in every attempt, so a result from an earlier attempt
        // cannot pass for this one's.
        WriteBytes(dir.File("out/large.bmp"), old);
        WriteBytes(dir.File("out/large.dvl"), old);
        const pid_t pid = Start({"--bmp", "--dvl", "--overwrite", "--output-dir", dir.File("out"), image});
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Each target is judged by itself: a kill between the two may leave one new and the other
        // old. A cut-off file equals neither version.
        for (const auto& [name, whole] : {std::pair{"out/large.bmp", &newBmp}, std::pair{"out/large.dvl", &newProject}}) {
            const std::vector<uint8_t> now = ReadBytes(dir.File(name));
            EXPECT_TRUE(now == old || now == *whole) << name << " after attempt " << attempt << ": "
                                                     << now.size() << " bytes";
        }
    }
}

// The hidden temporary files in `folder`.
std::vector<std::string> HiddenFiles(const std::filesystem::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().front() == '.') {
            hidden.push_back(entry.path().filename().string());
        }
    }
    return hidden;
}

TEST(BatchRobustness, StoppedWhileWritingItLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string image = dir.File("large.bmp");
    ASSERT_EQ(WriteBmpFile(image, Stripes(3000, 2000)), AtomicWriteResult::Written);
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::filesystem::path out = dir.Path() / ("out" + std::to_string(signal));
        std::filesystem::create_directory(out);
        const pid_t pid = Start({"--bmp", "--dvl", "--svg", "--output-dir", out.string(), image});
        // Stopped the moment a temporary file is there.
        int status = 0;
        bool stopped = false;
        // With WNOHANG, waitpid gives 0 while the tool still runs. The loop ends either after the
        // signal is sent or when the tool has finished by itself; in the second case this call has
        // already collected it, so the wait below is only for a stopped run.
        while (!stopped && ::waitpid(pid, &status, WNOHANG) == 0) {
            if (!HiddenFiles(out).empty()) {
                ::kill(pid, signal);
                stopped = true;
            }
        }
        if (stopped) {
            ::waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(stopped) << "the run ended before it wrote anything";
        // The tool has to catch the signal, clean up and exit by itself; a process that dies of
        // the signal fails here.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal;
        // The shell's convention for a signal: 130 for SIGINT (2), 143 for SIGTERM (15).
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(HiddenFiles(out), std::vector<std::string>{}) << "signal " << signal;
    }
}

} // namespace
} // namespace dravolin
