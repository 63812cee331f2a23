#include "TempDir.h"
#include "TestImages.h"
#include "io/AtomicFile.h"
#include "io/ProjectFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace dravolin {
namespace {

using testing::PutWord;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::vector<RichPixel> FourPixels() {
    std::vector<RichPixel> pixels = testing::MakePixels(testing::Texture::Noise, 2, 2, 4);
    for (int32_t i = 0; i < 4; ++i) {
        pixels[i].group = i == 3 ? 1 : 0;
        pixels[i].editState = static_cast<uint8_t>(i % 3);
    }
    return pixels;
}

std::vector<uint8_t> ProjectBytes(int32_t version, int32_t width, int32_t height,
                                  std::size_t recordBytes, int32_t sensitivity) {
    std::vector<uint8_t> bytes;
    PutWord(bytes, version);
    PutWord(bytes, width);
    PutWord(bytes, height);
    for (std::size_t i = 0; i < recordBytes; ++i) {
        bytes.push_back(static_cast<uint8_t>(i % 8 == 4 ? esAuto : i));
    }
    PutWord(bytes, sensitivity);
    return bytes;
}

TEST(ProjectFile, ATwoByTwoImageIsFortyEightBytesInTheStoredLayout) {
    TempDir dir;
    const std::vector<RichPixel> pixels = FourPixels();

    ASSERT_EQ(WriteProjectFile(dir.File("p.dvl"), 1, 2, 2, pixels, 63), ProjectWriteStatus::Written);

    const std::vector<uint8_t> bytes = ReadBytes(dir.File("p.dvl"));
    ASSERT_EQ(bytes.size(), 48u);
    std::vector<uint8_t> expected;
    PutWord(expected, 1);
    PutWord(expected, 2);
    PutWord(expected, 2);
    const auto* records = reinterpret_cast<const uint8_t*>(pixels.data());
    expected.insert(expected.end(), records, records + 32);
    PutWord(expected, 63);
    EXPECT_EQ(bytes, expected);
}

TEST(ProjectFile, ReadsBackWhatWasWritten) {
    TempDir dir;
    const std::vector<RichPixel> pixels = FourPixels();
    ASSERT_EQ(WriteProjectFile(dir.File("p.dvl"), 1, 2, 2, pixels, 250), ProjectWriteStatus::Written);

    const ProjectReadResult read = ReadProjectFile(dir.File("p.dvl"));

    ASSERT_EQ(read.status, ProjectReadStatus::Read);
    EXPECT_EQ(read.project.width, 2);
    EXPECT_EQ(read.project.height, 2);
    EXPECT_EQ(read.project.pixels, pixels);
    EXPECT_EQ(read.project.sensitivity, 250); // clamping is the caller's business
}

TEST(ProjectFile, IgnoresTheVersionAndTrailingBytes) {
    TempDir dir;
    std::vector<uint8_t> bytes = ProjectBytes(7, 3, 1, 24, 42);
    bytes.insert(bytes.end(), {1, 2, 3});
    WriteBytes(dir.File("p.dvl"), bytes);

    const ProjectReadResult read = ReadProjectFile(dir.File("p.dvl"));

    ASSERT_EQ(read.status, ProjectReadStatus::Read);
    EXPECT_EQ(read.project.pixels.size(), 3u);
    EXPECT_EQ(read.project.sensitivity, 42);
}

struct BadProject {
    const char* name;
    std::vector<uint8_t> bytes;
};

class BadProjects : public ::testing::TestWithParam<BadProject> {};

TEST_P(BadProjects, FailToReadWithoutAllocatingForThem) {
    TempDir dir;
    WriteBytes(dir.File("bad.dvl"), GetParam().bytes);

    const ProjectReadResult read = ReadProjectFile(dir.File("bad.dvl"));

    EXPECT_EQ(read.status, ProjectReadStatus::ReadFailed);
    EXPECT_TRUE(read.project.pixels.empty());
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadProjects,
    ::testing::Values(
        BadProject{"Empty", {}},
        BadProject{"InsideTheHeader", Cut(ProjectBytes(1, 2, 2, 32, 50), 10)},
        BadProject{"InsideTheRecords", Cut(ProjectBytes(1, 2, 2, 32, 50), 30)},
        BadProject{"WithoutSensitivity", Cut(ProjectBytes(1, 2, 2, 32, 50), 44)},
        BadProject{"WidthZero", ProjectBytes(1, 0, 2, 0, 50)},
        BadProject{"HeightNegative", ProjectBytes(1, 2, -1, 0, 50)},
        BadProject{"MorePixelsThanAProjectHolds", ProjectBytes(1, 60000, 60000, 0, 50)},
        BadProject{"OneByMaxInt", ProjectBytes(1, 1, 0x7fffffff, 0, 50)},
        BadProject{"ClaimsMoreThanTheFileHolds", ProjectBytes(1, 1000, 1000, 64, 50)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectFile, AMissingFileOrAFolderCannotBeOpened) {
    TempDir dir;
    EXPECT_EQ(ReadProjectFile(dir.File("missing.dvl")).status, ProjectReadStatus::CannotOpen);
    EXPECT_EQ(ReadProjectFile(dir.Path().string()).status, ProjectReadStatus::CannotOpen);
}

TEST(ProjectFile, AFailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    const std::vector<RichPixel> pixels = FourPixels();
    const std::string path = dir.File("p.dvl");
    ASSERT_EQ(WriteProjectFile(path, 1, 2, 2, pixels, 50), ProjectWriteStatus::Written);
    const std::vector<uint8_t> before = ReadBytes(path);

    // A write into a folder that is gone cannot even start.
    EXPECT_EQ(WriteProjectFile(dir.File("gone/p.dvl"), 1, 2, 2, pixels, 50),
              ProjectWriteStatus::CannotOpen);
    // Refusing to replace keeps the old file and says so.
    EXPECT_EQ(WriteProjectFile(path, 1, 2, 2, pixels, 99, false), ProjectWriteStatus::TargetExists);
    EXPECT_EQ(ReadBytes(path), before);
    if (testing::PermissionsApply()) {
        std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
        EXPECT_EQ(WriteProjectFile(path, 1, 2, 2, pixels, 99), ProjectWriteStatus::CannotOpen);
        EXPECT_EQ(ReadBytes(path), before);
    }
    // Nothing is left behind beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(AtomicFile, AShortWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("target");
    WriteBytes(path, {1, 2, 3});

    const auto shortWrite = [](std::FILE* file) {
        std::fputs("partial", file);
        return false; // as when the disk fills up halfway
    };
    EXPECT_EQ(WriteFileAtomically(path, shortWrite), AtomicWriteResult::WriteFailed);

    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
} // namespace dravolin
