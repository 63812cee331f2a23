#include "io/ProjectFile.h"

#include "io/AtomicFile.h"
#include "io/ImageLimits.h"

#include <bit>
#include <cerrno>
#include <cstdio>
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

int64_t ProjectFileSize(int64_t width, int64_t height) {
    return 16 + static_cast<int64_t>(sizeof(RichPixel)) * width * height;
}

} // namespace

ProjectReadResult ReadProjectFile(const std::string& path) {
    ProjectReadResult result;
    FileHandle file(std::fopen(path.c_str(), "rb"));
    struct stat info {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.status = ProjectReadStatus::CannotOpen;
        return result;
    }
    result.status = ProjectReadStatus::ReadFailed;
    int32_t version = 0;
    Project& project = result.project;
    if (!ReadWord(file.get(), version) || !ReadWord(file.get(), project.width) ||
        !ReadWord(file.get(), project.height)) {
        return result;
    }
    if (!FitsInProject(project.width, project.height) ||
        info.st_size < ProjectFileSize(project.width, project.height)) {
        return result;
    }
    const std::size_t count = static_cast<std::size_t>(project.width) * project.height;
    project.pixels.resize(count);
    if (std::fread(project.pixels.data(), sizeof(RichPixel), count, file.get()) != count ||
        !ReadWord(file.get(), project.sensitivity)) {
        project.pixels = {};
        return result;
    }
    result.status = ProjectReadStatus::Read;
    return result;
}

bool WriteProject(std::FILE* file, int32_t fileVersion, int32_t width, int32_t height,
                  std::span<const RichPixel> pixels, int32_t sensitivity) {
    // Every write is attempted; any short one fails the save.
    bool ok = WriteWord(file, fileVersion);
    ok = WriteWord(file, width) && ok;
    ok = WriteWord(file, height) && ok;
    ok = std::fwrite(pixels.data(), sizeof(RichPixel), pixels.size(), file) == pixels.size() && ok;
    return WriteWord(file, sensitivity) && ok;
}

ProjectWriteStatus WriteProjectFile(const std::string& path, int32_t fileVersion, int32_t width,
                                    int32_t height, std::span<const RichPixel> pixels,
                                    int32_t sensitivity, bool replaceExisting) {
    // A file whose records do not match its header could never be read back.
    if (width < 1 || height < 1 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        errno = EINVAL;
        return ProjectWriteStatus::WriteFailed;
    }
    const auto write = [&](std::FILE* file) {
        return WriteProject(file, fileVersion, width, height, pixels, sensitivity);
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
