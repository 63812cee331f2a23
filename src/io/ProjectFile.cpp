/*
 * Reads and writes project files: a header of three words, the pixel records in blocks, the
 * sensitivity word and an optional block of tagged settings. Reading and writing must follow the
 * same order, since nothing but the settings carries a tag. The reader checks the header against
 * the file's length before it allocates the pixels, and reports progress a block at a time. The
 * writer fills an open stream, and the variant that takes a path hands that stream writer to the
 * atomic file replacement and translates its result.
 */
#include "io/ProjectFile.h"

#include "io/AtomicFile.h"
#include "io/ImageLimits.h"

#include <bit>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace dravolin {

static_assert(std::endian::native == std::endian::little,
              "project files hold the records as they lie in memory, little-endian");

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

bool ReadWord(std::FILE* file, int32_t& word) {
    return std::fread(&word, sizeof word, 1, file) == 1;
}

bool WriteWord(std::FILE* file, int32_t word) {
    return std::fwrite(&word, sizeof word, 1, file) == 1;
}

constexpr char kSettingsMark[4] = {'D', 'V', 'L', 'X'};

// One entry of the settings block: its tag and how its value is read and written.
struct SettingEntry {
    char tag[4];
    int32_t ProjectSettings::*field;
};
// Kept out of the table below because its value is text of any length, not one int32.
constexpr char kPaletteTag[4] = {'P', 'B', 'N', 'P'};
// Writing and reading both go through this table, so a new int32 setting needs its field and one
// row here. Tags must differ from each other and from the palette's.
constexpr SettingEntry kSettingEntries[] = {
    {{'S', 'P', 'C', 'K'}, &ProjectSettings::smallestPiece},
    {{'R', 'G', 'N', 'C'}, &ProjectSettings::regionCount},
    {{'R', 'G', 'N', 'A'}, &ProjectSettings::smallestRegionHundredthsMm2},
    {{'R', 'G', 'N', 'P'}, &ProjectSettings::smallestRegion},
    {{'P', 'B', 'N', 'K'}, &ProjectSettings::paintColours},
};

bool WriteSettings(std::FILE* file, const ProjectSettings& settings) {
    // With nothing written here the file ends at the sensitivity word.
    if (settings.IsDefault()) {
        return true;
    }
    bool ok = std::fwrite(kSettingsMark, 1, 4, file) == 4;
    for (const SettingEntry& entry : kSettingEntries) {
        if (settings.*entry.field == 0) {
            continue; // as read when absent
        }
        // The call stands before `&& ok`, so it runs even after an earlier failure; the other way
        // round it would be skipped.
        ok = std::fwrite(entry.tag, 1, 4, file) == 4 && ok;
        ok = WriteWord(file, sizeof(int32_t)) && ok;
        ok = WriteWord(file, settings.*entry.field) && ok;
    }
    if (!settings.paintPalette.empty()) {
        const std::string& text = settings.paintPalette;
        ok = std::fwrite(kPaletteTag, 1, 4, file) == 4 && ok;
        ok = WriteWord(file, static_cast<int32_t>(text.size())) && ok;
        ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && ok;
    }
    return ok;
}

// After the sensitivity word: nothing, bytes to ignore, or a settings block read strictly.
bool ReadSettings(std::FILE* file, int64_t fileSize, ProjectSettings& settings) {
    char mark[4];
    // Fewer than four bytes left, or four other bytes, count as a file without settings: the read
    // succeeds and the settings keep their defaults.
    if (std::fread(mark, 1, 4, file) != 4 || std::memcmp(mark, kSettingsMark, 4) != 0) {
        return true;
    }
    // Each turn starts at the first byte of an entry, so every path through the body must consume
    // exactly the entry's value. The loop ends when the last entry stops at the end of the file.
    for (int64_t at = std::ftell(file); at < fileSize; at = std::ftell(file)) {
        char tag[4];
        int32_t length = 0;
        // The tag and the length take 8 bytes. With 20 bytes left the value may have at most 12;
        // this is settled before the palette is resized to the length, so a damaged length cannot
        // ask for more memory than the file has bytes.
        if (fileSize - at < 8 || std::fread(tag, 1, 4, file) != 4 || !ReadWord(file, length) ||
            length < 0 || length > fileSize - at - 8) {
            return false; // cut short, or longer than the file
        }
        const SettingEntry* known = nullptr;
        for (const SettingEntry& entry : kSettingEntries) {
            known = std::memcmp(entry.tag, tag, 4) == 0 ? &entry : known;
        }
        if (std::memcmp(tag, kPaletteTag, 4) == 0) {
            settings.paintPalette.resize(static_cast<std::size_t>(length));
            // A palette of length 0 passes, as 0 bytes read equal 0 wanted.
            if (std::fread(settings.paintPalette.data(), 1, settings.paintPalette.size(), file) !=
                settings.paintPalette.size()) {
                return false;
            }
            continue;
        }
        if (known == nullptr) {
            std::fseek(file, length, SEEK_CUR); // a setting of a later version
            continue;
        }
        // A known number must be exactly 4 bytes long. When a tag comes twice, the later value
        // replaces the earlier one.
        if (length != sizeof(int32_t) || !ReadWord(file, settings.*known->field)) {
            return false;
        }
    }
    return true;
}

// The 16 bytes are four words: version, width and height before the records, sensitivity after
// them. At 8 bytes a record, 10 × 10 pixels make 816. The parameters are 64-bit so that the
// product is not computed in 32 bits.
int64_t ProjectFileSize(int64_t width, int64_t height) {
    return 16 + static_cast<int64_t>(sizeof(RichPixel)) * width * height;
}

// The records are read and written in blocks of this many: few calls, and a progress bar that
// moves.
constexpr std::size_t kRecordBlock = std::size_t{1} << 20;

bool ReadRecords(std::FILE* file, std::span<RichPixel> pixels, Progress* progress) {
    if (progress != nullptr) {
        progress->Start(static_cast<int64_t>(pixels.size()));
    }
    for (std::size_t first = 0; first < pixels.size(); first += kRecordBlock) {
        // The last block takes what is left: 2,500,000 records go as two blocks of 1,048,576 and
        // one of 402,848.
        const std::size_t count = std::min(kRecordBlock, pixels.size() - first);
        if (std::fread(pixels.data() + first, sizeof(RichPixel), count, file) != count) {
            return false;
        }
        if (progress != nullptr) {
            progress->Advance(static_cast<int64_t>(count));
        }
    }
    return true;
}

} // namespace

ProjectReadResult ReadProjectFile(const std::string& path, Progress* progress) {
    ProjectReadResult result;
    FileHandle file(std::fopen(path.c_str(), "rb"));
    struct stat info {};
    // The open stream is examined, not the path, so the length checked below belongs to the very
    // file that is read. A directory can be opened on some systems, hence the test for a regular
    // file.
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.status = ProjectReadStatus::CannotOpen;
        return result;
    }
    // Set ahead of the reads, so every early return from here on reports a failed read.
    result.status = ProjectReadStatus::ReadFailed;
    int32_t version = 0;
    Project& project = result.project;
    if (!ReadWord(file.get(), version) || !ReadWord(file.get(), project.width) ||
        !ReadWord(file.get(), project.height)) {
        return result;
    }
    // The dimensions are judged first, so the file size is computed only from a pair that has
    // passed. A longer file is accepted, since settings or other bytes may follow.
    if (!FitsInProject(project.width, project.height) ||
        info.st_size < ProjectFileSize(project.width, project.height)) {
        return result;
    }
    const std::size_t count = static_cast<std::size_t>(project.width) * project.height;
    project.pixels.resize(count);
    if (!ReadRecords(file.get(), project.pixels, progress) || !ReadWord(file.get(), project.sensitivity) ||
        !ReadSettings(file.get(), info.st_size, project.settings)) {
        // A failed read gives the records back at once; the width, height and any settings already
        // read stay in the result.
        project.pixels = {};
        return result;
    }
    result.status = ProjectReadStatus::Read;
    return result;
}

bool WriteProject(std::FILE* file, int32_t fileVersion, int32_t width, int32_t height,
                  std::span<const RichPixel> pixels, int32_t sensitivity,
                  const ProjectSettings& settings, Progress* progress) {
    if (width < 1 || height < 1 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false; // a project no reader could open
    }
    // Every write is attempted; any short one fails the save.
    bool ok = WriteWord(file, fileVersion);
    ok = WriteWord(file, width) && ok;
    ok = WriteWord(file, height) && ok;
    if (progress != nullptr) {
        progress->Start(static_cast<int64_t>(pixels.size()));
    }
    for (std::size_t first = 0; first < pixels.size(); first += kRecordBlock) {
        const std::size_t count = std::min(kRecordBlock, pixels.size() - first);
        // Progress advances even when a block fails, so it tells how far the loop has come, not
        // how much reached the disk.
        ok = std::fwrite(pixels.data() + first, sizeof(RichPixel), count, file) == count && ok;
        if (progress != nullptr) {
            progress->Advance(static_cast<int64_t>(count));
        }
    }
    ok = WriteWord(file, sensitivity) && ok;
    return WriteSettings(file, settings) && ok;
}

ProjectWriteStatus WriteProjectFile(const std::string& path, int32_t fileVersion, int32_t width,
                                    int32_t height, std::span<const RichPixel> pixels,
                                    int32_t sensitivity, bool replaceExisting,
                                    const ProjectSettings& settings, Progress* progress) {
    // A file whose records do not match its header could never be read back.
    if (width < 1 || height < 1 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        // No system call has failed at this point, so the reason is put into errno by hand.
        errno = EINVAL;
        return ProjectWriteStatus::WriteFailed;
    }
    const auto write = [&](std::FILE* file) {
        return WriteProject(file, fileVersion, width, height, pixels, sensitivity, settings, progress);
    };
    switch (WriteFileAtomically(path, write, replaceExisting)) {
    case AtomicWriteResult::Written:
        return ProjectWriteStatus::Written;
    case AtomicWriteResult::CannotCreate:
        return ProjectWriteStatus::CannotOpen;
    case AtomicWriteResult::TargetExists:
        return ProjectWriteStatus::TargetExists;
    case AtomicWriteResult::WriteFailed:
        break;
    }
    return ProjectWriteStatus::WriteFailed;
}

} // namespace dravolin
