#pragma once

// A small tmpfs that a test mounts for itself, to see what a full or read-only disk does.
// Mounting needs root (or a user namespace); where the machine refuses, Available() is false and
// the test says so and skips.

#include <cstdint>
#include <cstdlib>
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

namespace dravolin::testing {

// A small FAT or exFAT disk image mounted through a loop device: filesystems without hard links,
// as on USB sticks. Needs root, the mkfs tool and the kernel's driver; where any is missing,
// Available() is false and the test says so and skips.
class LoopFilesystem {
  public:
    LoopFilesystem(const std::filesystem::path& where, const std::string& type) : where_(where) {
        const std::filesystem::path image = where.string() + ".img";
        std::filesystem::create_directories(where_);
        const std::string quiet = " >/dev/null 2>&1";
        mounted_ = std::system(("truncate -s 8M '" + image.string() + "'" + quiet).c_str()) == 0 &&
                   std::system(("mkfs." + type + " '" + image.string() + "'" + quiet).c_str()) == 0 &&
                   std::system(("mount -o loop -t " + type + " '" + image.string() + "' '" +
                                where_.string() + "'" + quiet)
                                   .c_str()) == 0;
    }
    ~LoopFilesystem() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    LoopFilesystem(const LoopFilesystem&) = delete;
    LoopFilesystem& operator=(const LoopFilesystem&) = delete;

    bool Available() const { return mounted_; }
    const std::filesystem::path& Path() const { return where_; }

  private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

} // namespace dravolin::testing
