#pragma once

// A small tmpfs that a test mounts for itself, to see what a full or read-only disk does.
// Mounting needs root (or a user namespace); where the machine refuses, Available() is false and
// the test says so and skips.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace dravolin::testing {

class ScratchFilesystem {
  public:
    ScratchFilesystem(const std::filesystem::path& where, std::size_t bytes) : where_(where) {
        std::filesystem::create_directories(where_);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~ScratchFilesystem() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    ScratchFilesystem(const ScratchFilesystem&) = delete;
    ScratchFilesystem& operator=(const ScratchFilesystem&) = delete;

    bool Available() const { return mounted_; }
    const std::filesystem::path& Path() const { return where_; }

    // Makes the filesystem read-only, after the files a test wants on it are written.
    bool MakeReadOnly() {
        return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

} // namespace dravolin::testing
