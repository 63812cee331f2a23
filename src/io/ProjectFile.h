#pragma once

#include "io/Progress.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace dravolin {

inline constexpr int32_t kProjectFileVersion = 1;

// The contents of a project file (.dvl), little-endian, no padding:
//   version (int32, read and ignored), width (int32), height (int32),
//   width × height RichPixel records in pixel index order, sensitivity (int32).
// The file is exactly 16 + 8 × width × height bytes; anything after the sensitivity is ignored —
// unless it is a settings block:
//   "DVLX", then entries of a 4-letter tag, a length (uint32) and that many bytes, to the end.
// The block is written only when a setting differs from its default, so a project without new
// settings keeps the original bytes, and readers that stop after the sensitivity still open it.
// Unknown tags are skipped; an entry cut short or longer than the file fails the read.
// Each entry is written only when it is not 0, so a project keeps the bytes an earlier build
// gave it for the settings both know.
struct ProjectSettings {
    int32_t smallestPiece = 0; // tag "SPCK": Remove Specks below this size (0: off)
    int32_t regionCount = 0;   // tag "RGNC": regions simplified to this many (0: not asked)
    int32_t smallestRegionHundredthsMm2 = 0; // tag "RGNA": the smallest region asked, on paper
    int32_t smallestRegion = 0; // tag "RGNP": that area in pixels, as it was when asked
    int32_t paintColours = 0;   // tag "PBNK": a paint-by-number sheet of this many paints (0: none)
    std::string paintPalette{}; // tag "PBNP": the sheet's paints as a GIMP palette file's text
                                // (empty: chosen from the picture)

    bool IsDefault() const { return *this == ProjectSettings{}; }
    bool Simplifies() const { return regionCount > 0 || smallestRegion > 0; }
    friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

struct Project {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<RichPixel> pixels;
    int32_t sensitivity = 0; // as stored, not clamped
    ProjectSettings settings;
};

enum class ProjectReadStatus {
    Read,
    CannotOpen,  // missing, unreadable, or not a regular file
    ReadFailed,  // shorter than its header or its records, or a size no project can have
};

struct ProjectReadResult {
    ProjectReadStatus status = ProjectReadStatus::ReadFailed;
    Project project;
};

// Reads a whole project. The header is checked against the file's length before anything is
// allocated, so a damaged header can never make the reader allocate more than the file holds.
// `progress` counts the records read.
ProjectReadResult ReadProjectFile(const std::string& path, Progress* progress = nullptr);

enum class ProjectWriteStatus { Written, CannotOpen, WriteFailed, TargetExists };

// Writes a project's bytes to an open stream; false when a write came up short.
// `progress` counts the records written.
bool WriteProject(std::FILE* file, int32_t fileVersion, int32_t width, int32_t height,
                  std::span<const RichPixel> pixels, int32_t sensitivity,
                  const ProjectSettings& settings = {}, Progress* progress = nullptr);

// Writes a project atomically (see WriteFileAtomically): a failed write leaves the old file whole.
// Records whose count is not width × height are refused (WriteFailed) before anything is written.
ProjectWriteStatus WriteProjectFile(const std::string& path, int32_t fileVersion, int32_t width,
                                    int32_t height, std::span<const RichPixel> pixels,
                                    int32_t sensitivity, bool replaceExisting = true,
                                    const ProjectSettings& settings = {},
                                    Progress* progress = nullptr);

} // namespace dravolin
