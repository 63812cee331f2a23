/*
 * Holds the project format to fixed bytes: three 32-bit words for version, width and height, eight
 * bytes per pixel, a sensitivity word and an optional DVLX block of tagged settings. Small helpers
 * build such files by hand, whole or damaged, so the reader can be tested without the writer,
 * while other tests compare the writer's output with bytes spelled out here. The rest covers
 * failures: bad sizes, cut files, paths that cannot be opened, and saves that must leave the old
 * file as it was.
 */
#include "MemoryLimit.h"
#include "TempDir.h"
#include "TestImages.h"
#include "io/AtomicFile.h"
#include "io/BmpWriter.h"
#include "io/OutLineExport.h"
#include "io/ProjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace dravolin {
namespace {

using testing::PutWord;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Overwrites the groups with 0, 0, 0, 1 and the edit states with 0, 1, 2, 0, so that more than one
// value of either has to survive a save.
std::vector<RichPixel> FourPixels() {
    std::vector<RichPixel> pixels = testing::MakePixels(testing::Texture::Noise, 2, 2, 4);
    for (int32_t i = 0; i < 4; ++i) {
        pixels[i].group = i == 3 ? 1 : 0;
        pixels[i].editState = static_cast<uint8_t>(i % 3);
    }
    return pixels;
}

// Builds a file without the writer. recordBytes is given apart from width and height, so a header
// can claim more pixels than follow. Record bytes count up from 0, except the fifth of each
// record, the edit state, which stays esAuto: byte 12 is 1, not 12.
std::vector<uint8_t> ProjectBytes(int32_t version, int32_t width, int32_t height,
                                  std::size_t recordBytes, int32_t sensitivity) {
    std::vector<uint8_t> bytes;
    PutWord(bytes, version);
    PutWord(bytes, width);
    PutWord(bytes, height);
    for (std::size_t i = 0; i < recordBytes; ++i) {
        bytes.push_back(static_cast<uint8_t>(i % 8 == 4 ? std::size_t{esAuto} : i));
    }
    PutWord(bytes, sensitivity);
    return bytes;
}

// Works on a copy, so the bytes passed in stay whole. The size must not exceed the current one, or
// resize would append zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(ProjectFile, ATwoByTwoImageIsFortyEightBytesInTheStoredLayout) {
    TempDir dir;
    const std::vector<RichPixel> pixels = FourPixels();

    ASSERT_EQ(WriteProjectFile(dir.File("p.dvl"), 1, 2, 2, pixels, 63), ProjectWriteStatus::Written);

    const std::vector<uint8_t> bytes = ReadBytes(dir.File("p.dvl"));
    // 12 bytes of header, 4 × 8 of records and 4 of sensitivity.
    ASSERT_EQ(bytes.size(), 48u);
    std::vector<uint8_t> expected;
    PutWord(expected, 1);
    PutWord(expected, 2);
    PutWord(expected, 2);
    // The records are expected in the file exactly as they lie in memory, which ties the format to
    // RichPixel's layout.
    const auto* records = reinterpret_cast<const uint8_t*>(pixels.data());
    expected.insert(expected.end(), records, records + 32);
    PutWord(expected, 63);
    EXPECT_EQ(bytes, expected);
}

TEST(ProjectFile, EachFieldStandsAtItsOwnOffset) {
    TempDir dir;
    // Three wide, two high: width and height cannot trade places unnoticed.
    std::vector<RichPixel> pixels(6);
    for (int32_t i = 0; i < 6; ++i) {
        // Four different bytes in the group expose a wrong byte order, and the bases 0xB0, 0xC0
        // and 0xD0 tell the channels apart. Pixel 4 becomes 04 03 02 01, 01, B4 C4 D4.
        pixels[i].group = 0x01020300 + i;
        pixels[i].editState = static_cast<uint8_t>(i % 3);
        pixels[i].blue = static_cast<uint8_t>(0xB0 + i);
        pixels[i].green = static_cast<uint8_t>(0xC0 + i);
        pixels[i].red = static_cast<uint8_t>(0xD0 + i);
    }
    ASSERT_EQ(WriteProjectFile(dir.File("p.dvl"), 0x11, 3, 2, pixels, 0x2A),
              ProjectWriteStatus::Written);

    std::vector<uint8_t> golden = {0x11, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
    for (uint8_t i = 0; i < 6; ++i) {
        // group (little-endian), edit state, blue, green, red
        golden.insert(golden.end(), {static_cast<uint8_t>(i), 0x03, 0x02, 0x01,
                                     static_cast<uint8_t>(i % 3), static_cast<uint8_t>(0xB0 + i),
                                     static_cast<uint8_t>(0xC0 + i), static_cast<uint8_t>(0xD0 + i)});
    }
    golden.insert(golden.end(), {0x2A, 0, 0, 0});
    EXPECT_EQ(ReadBytes(dir.File("p.dvl")), golden);

    const ProjectReadResult read = ReadProjectFile(dir.File("p.dvl"));
    ASSERT_EQ(read.status, ProjectReadStatus::Read);
    EXPECT_EQ(read.project.width, 3);
    EXPECT_EQ(read.project.height, 2);
    EXPECT_EQ(read.project.pixels, pixels);
}

TEST(ProjectFile, NewSettingsFollowTheSensitivityOnlyWhenSet) {
    TempDir dir;
    const std::vector<RichPixel> pixels = FourPixels();
    // The flag after the sensitivity allows an existing file to be replaced. Default settings must
    // add no block at all.
    ASSERT_EQ(WriteProjectFile(dir.File("plain.dvl"), 1, 2, 2, pixels, 63, true, {}), ProjectWriteStatus::Written);
    ASSERT_EQ(WriteProjectFile(dir.File("specks.dvl"), 1, 2, 2, pixels, 63, true, {.smallestPiece = 20}),
              ProjectWriteStatus::Written);

    const std::vector<uint8_t> plain = ReadBytes(dir.File("plain.dvl"));
    const std::vector<uint8_t> specks = ReadBytes(dir.File("specks.dvl"));
    EXPECT_EQ(plain.size(), 48u); // the original layout, byte for byte
    // 4 bytes for the DVLX mark, then 12 for one entry: tag, length and value, four bytes each.
    ASSERT_EQ(specks.size(), 48u + 4 + 12);
    EXPECT_EQ(std::vector<uint8_t>(specks.begin(), specks.begin() + 48), plain); // old readers stop here
    std::vector<uint8_t> block = {'D', 'V', 'L', 'X', 'S', 'P', 'C', 'K'};
    PutWord(block, 4);
    PutWord(block, 20);
    EXPECT_EQ(std::vector<uint8_t>(specks.begin() + 48, specks.end()), block);

    const ProjectReadResult read = ReadProjectFile(dir.File("specks.dvl"));
    ASSERT_EQ(read.status, ProjectReadStatus::Read);
    EXPECT_EQ(read.project.settings.smallestPiece, 20);
    EXPECT_EQ(read.project.pixels, pixels);
    EXPECT_EQ(ReadProjectFile(dir.File("plain.dvl")).project.settings, ProjectSettings{});
}

TEST(ProjectFile, RegionSettingsAreWrittenOnlyWhenSetAndReadBack) {
    TempDir dir;
    const std::vector<RichPixel> pixels = FourPixels();
    const ProjectSettings regions{.regionCount = 300, .smallestRegionHundredthsMm2 = 400, .smallestRegion = 1234};
    ASSERT_EQ(WriteProjectFile(dir.File("regions.dvl"), 1, 2, 2, pixels, 63, true, regions),
              ProjectWriteStatus::Written);
    const std::vector<uint8_t> bytes = ReadBytes(dir.File("regions.dvl"));
    std::vector<uint8_t> block = {'D', 'V', 'L', 'X'};
    // The order of the entries is part of what is checked. tag + 4 leaves out the string's closing
    // zero, and the block comes to 4 + 3 × 12 = 40 bytes, with 300 stored as 2C 01 00 00.
    for (const auto& [tag, value] : {std::pair{"RGNC", 300}, std::pair{"RGNA", 400}, std::pair{"RGNP", 1234}}) {
        block.insert(block.end(), tag, tag + 4);
        PutWord(block, 4);
        PutWord(block, value);
    }
    ASSERT_EQ(bytes.size(), 48u + block.size()); // no "SPCK": Remove Specks is off
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 48, bytes.end()), block);
    EXPECT_EQ(ReadProjectFile(dir.File("regions.dvl")).project.settings, regions);
}

TEST(ProjectFile, APaletteIsKeptAsItsTextAndSkippedByReadersThatDoNotKnowIt) {
    TempDir dir;
    const std::string palette = "GIMP Palette\nName: Mine\n# a comment\n255 255 255 Paper white\n0 0 0 Ink\n";
    const ProjectSettings sheet{.paintColours = 16, .paintPalette = palette};
    ASSERT_EQ(WriteProjectFile(dir.File("sheet.dvl"), 1, 2, 2, FourPixels(), 63, true, sheet), ProjectWriteStatus::Written);
    EXPECT_EQ(ReadProjectFile(dir.File("sheet.dvl")).project.settings, sheet);
    // What a reader that knows only the number reads: the palette's entry is skipped whole.
    std::vector<uint8_t> bytes = ReadBytes(dir.File("sheet.dvl"));
    // The − 1 drops the literal's closing zero, so only the four letters are searched for.
    const auto tag = std::search(bytes.begin(), bytes.end(), std::begin("PBNP"), std::end("PBNP") - 1);
    ASSERT_NE(tag, bytes.end());
    // Only the tag changes. The length behind it stays valid, which lets the reader step over the
    // entry it no longer knows and still return the colour count.
    std::copy_n("LATR", 4, tag);
    WriteBytes(dir.File("older.dvl"), bytes);
    EXPECT_EQ(ReadProjectFile(dir.File("older.dvl")).project.settings, ProjectSettings{.paintColours = 16});
}

TEST(Writers, RefuseAPictureWithoutPixels) {
    const Bitmap empty;
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    EXPECT_FALSE(WriteBmp(sink, empty));
    // Zero records do match a size of 0 × 0, so the empty picture has to be refused for its own
    // sake.
    EXPECT_FALSE(WriteProject(sink, 1, 0, 0, {}, 50));
    for (const ExportFormat format : {ExportFormat::Png, ExportFormat::Svg, ExportFormat::Pdf}) {
        EXPECT_FALSE(WriteOutLineExport(sink, empty, {}, {format, LineStyle::Outlines, 0}, Paper{}))
            << static_cast<int>(format);
    }
    EXPECT_EQ(std::ftell(sink), 0); // nothing was written
    std::fclose(sink);
}

struct SettingsBlock {
    const char* name;
    std::vector<uint8_t> block; // after the sensitivity word
    bool reads;
    // Compared only when reads is true.
    int32_t smallestPiece;
};

// The length is written as given, not taken from the payload, so an entry can claim more or less
// than it holds.
std::vector<uint8_t> Entry(const char* tag, uint32_t length, std::vector<uint8_t> payload) {
    std::vector<uint8_t> bytes(tag, tag + 4);
    PutWord(bytes, length);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<uint8_t> Block(std::initializer_list<std::vector<uint8_t>> entries) {
    std::vector<uint8_t> bytes = {'D', 'V', 'L', 'X'};
    for (const auto& entry : entries) {
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

class SettingsBlocks : public ::testing::TestWithParam<SettingsBlock> {};

// A complete project comes first, so a refusal can only be due to the block behind it.
TEST_P(SettingsBlocks, AreReadStrictlyAndSkipWhatTheyDoNotKnow) {
    TempDir dir;
    std::vector<uint8_t> bytes = ProjectBytes(1, 2, 2, 32, 50);
    bytes.insert(bytes.end(), GetParam().block.begin(), GetParam().block.end());
    WriteBytes(dir.File("p.dvl"), bytes);

    const ProjectReadResult read = ReadProjectFile(dir.File("p.dvl"));

    EXPECT_EQ(read.status, GetParam().reads ? ProjectReadStatus::Read : ProjectReadStatus::ReadFailed);
    if (GetParam().reads) {
        EXPECT_EQ(read.project.settings.smallestPiece, GetParam().smallestPiece);
    }
}

// Cutting at 7 leaves DVLX and three letters of the tag; cutting at 14 leaves mark, tag, length
// and two of four value bytes. An unknown tag may have another length as long as its payload fits
// in the file, but SPCK must have 4. Bytes that do not start with DVLX count as trailing data, not
// as an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBlocks,
    ::testing::Values(
        SettingsBlock{"Specks", Block({Entry("SPCK", 4, {7, 0, 0, 0})}), true, 7},
        SettingsBlock{"UnknownTagSkipped", Block({Entry("LATR", 3, {1, 2, 3}), Entry("SPCK", 4, {9, 0, 0, 0})}), true, 9},
        SettingsBlock{"EmptyBlock", Block({}), true, 0},
        SettingsBlock{"NotABlockIsIgnored", {'x', 'y', 'z', 'w', 1, 2}, true, 0},
        SettingsBlock{"CutInATag", Cut(Block({Entry("SPCK", 4, {7, 0, 0, 0})}), 7), false, 0},
        SettingsBlock{"CutInAValue", Cut(Block({Entry("SPCK", 4, {7, 0, 0, 0})}), 14), false, 0},
        SettingsBlock{"LongerThanTheFile", Block({Entry("LATR", 1000, {1, 2})}), false, 0},
        SettingsBlock{"KnownTagOfAnotherLength", Block({Entry("SPCK", 2, {7, 0})}), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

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
    // Three bytes are too few to be the DVLX mark, and must not turn the read into a failure.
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
    // A failed read must not hand back half-filled records.
    EXPECT_TRUE(read.project.pixels.empty());
}

// The header takes 12 bytes and the records end at 44: 10 cuts into the height, 30 into the third
// record, and 44 removes just the sensitivity. WidthZero is otherwise complete, so the size itself
// must be refused. 60000 × 60000 is 3.6 billion, more than a signed 32-bit product can hold.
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

TEST(ProjectFile, AShortFileClaimingAHugePictureAllocatesNothingForIt) {
#ifdef DRAVOLIN_ADDRESS_SPACE_IS_RESERVED
    GTEST_SKIP() << "sanitizers reserve the address space an allocation limit would measure";
#else
    TempDir dir;
    // 16 bytes that claim 256 million records: 2 GB.
    WriteBytes(dir.File("huge.dvl"), ProjectBytes(1, 16000, 16000, 0, 50));
    // This style starts the test program afresh for the child instead of only forking, so the
    // child does not inherit the memory the parent has gathered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child gets 256 MiB to spare, while the claimed records need 16000 × 16000 × 8 =
    // 2,048,000,000 bytes, so allocating before checking the file's length would fail. A true
    // result is expected to end in exit code 0.
    EXPECT_EXIT(testing::ExitWithSpareAddressSpace(std::size_t{256} << 20, [&dir] {
                    const bool failed = ReadProjectFile(dir.File("huge.dvl")).status == ProjectReadStatus::ReadFailed;
                    // The child exits without returning to this test, so dir's destructor does not
                    // run there and the folder has to be removed explicitly.
                    dir.Remove();
                    return failed;
                }),
                ::testing::ExitedWithCode(0), "");
#endif
}

TEST(ProjectFile, AMissingFileOrAFolderCannotBeOpened) {
    TempDir dir;
    EXPECT_EQ(ReadProjectFile(dir.File("missing.dvl")).status, ProjectReadStatus::CannotOpen);
    // On Linux a folder can be opened for reading and fails only at the first read; it must still
    // be reported as CannotOpen, not ReadFailed.
    EXPECT_EQ(ReadProjectFile(dir.Path().string()).status, ProjectReadStatus::CannotOpen);
}

TEST(ProjectFile, AFailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    const std::vector<RichPixel> pixels = FourPixels();
    const std::string path = dir.File("p.dvl");
    // Saved with sensitivity 50, while the later attempts on this path use 99, so an overwrite
    // would differ from before.
    ASSERT_EQ(WriteProjectFile(path, 1, 2, 2, pixels, 50), ProjectWriteStatus::Written);
    const std::vector<uint8_t> before = ReadBytes(path);

    // A write into a folder that is gone cannot even start.
    EXPECT_EQ(WriteProjectFile(dir.File("gone/p.dvl"), 1, 2, 2, pixels, 50),
              ProjectWriteStatus::CannotOpen);
    // Refusing to replace keeps the old file and says so.
    EXPECT_EQ(WriteProjectFile(path, 1, 2, 2, pixels, 99, false), ProjectWriteStatus::TargetExists);
    EXPECT_EQ(ReadBytes(path), before);
    // Root may write whatever the permission bits say, so this part runs only where they have an
    // effect.
    if (testing::PermissionsApply()) {
        // The folder loses write permission but the file keeps its own, so CannotOpen shows that
        // saving needs to create a file in the folder instead of writing straight into the target.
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

TEST(ProjectFile, RecordsThatDoNotMatchTheSizeAreNeverWritten) {
    TempDir dir;
    const std::vector<RichPixel> pixels = FourPixels();
    // Four records are too few for 2 × 3 and too many for 1 × 2, and 0 × 4 is no picture at all.
    // In each case no file may be left at the target.
    for (const auto& [width, height] : {std::pair{2, 3}, std::pair{1, 2}, std::pair{0, 4}}) {
        EXPECT_EQ(WriteProjectFile(dir.File("p.dvl"), 1, width, height, pixels, 50),
                  ProjectWriteStatus::WriteFailed);
        EXPECT_FALSE(std::filesystem::exists(dir.File("p.dvl")));
    }
}

} // namespace
} // namespace dravolin
