#include "io/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <random>
#include <set>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dravolin {

namespace {

// The temporary files that exist now, for removal when the program is stopped.
class LiveTemporaries {
  public:
    static LiveTemporaries& Instance() {
        static LiveTemporaries* live = new LiveTemporaries; // never destroyed: the signal thread may outlive main
        return *live;
    }
    // Creates the file under the lock, so that a stop between creating and recording it cannot
    // leave it behind.
    int Create(const std::string& path, mode_t mode) {
        const std::lock_guard lock(mutex_);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            paths_.insert(path);
        }
        return fd;
    }
    void Forget(const std::string& path) {
        const std::lock_guard lock(mutex_);
        paths_.erase(path);
    }
    // Holds the lock to the end: no file is created after the last is removed.
    [[noreturn]] void RemoveAllAndExit(int status) {
        mutex_.lock();
        for (const std::string& path : paths_) {
            ::unlink(path.c_str());
        }
        ::_exit(status);
    }

  private:
    std::mutex mutex_;
    std::set<std::string> paths_;
};

void RemoveTemporary(const std::string& path) {
    ::unlink(path.c_str());
    LiveTemporaries::Instance().Forget(path);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at (which need not exist yet); empty, with errno set,
// for a loop.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::vector<char> target(PATH_MAX);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return {};
        }
        const std::string link(target.data(), static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

// Creates the hidden file beside `target` that receives the bytes, as a new file is created
// (`mode` less the umask and the folder's default ACL), and names it in `temporary`.
int CreateTemporaryBeside(const std::string& target, std::string& temporary, mode_t mode) {
    static std::atomic<uint64_t> sequence{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // "." + name + "." + six letters must still be a name the file system takes: a long name is
    // shortened here, the target keeps it whole.
    constexpr std::size_t kLongestName = NAME_MAX - 8;
    const std::string name = NameOf(target).substr(0, kLongestName);
    const std::string prefix = FolderOf(target) + "/." + name + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Scrambled so that names from one sequence do not follow one another.
        uint64_t value = (sequence++ + static_cast<uint64_t>(::getpid())) * 0x9E3779B97F4A7C15ull;
        std::string suffix(6, 'x');
        for (char& letter : suffix) {
            letter = kLetters[value % (sizeof kLetters - 1)];
            value /= sizeof kLetters - 1;
        }
        temporary = prefix + suffix;
        const int fd = LiveTemporaries::Instance().Create(temporary, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Whether the filesystem lacks a rename flag (or hard links): then the next way is tried.
bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// A rename is an entry in the folder: until the folder reaches the disk, a crash can still lose
// the new name (the old file back, or no file at all). Done once the names are given.
void SyncFolder(const std::string& path) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

enum class Placement { New, Swapped, Replaced };

// Gives the staged file its name. A replaced file is swapped with the temporary name where the
// filesystem can, so that it can be put back.
bool Place(const StagedFile& file, bool replaceExisting, Placement& placement, bool& targetExists) {
    const char* temporary = file.temporary.c_str();
    const char* target = file.target.c_str();
    targetExists = false;
    placement = Placement::New;
    if (!replaceExisting) {
        // Atomic no-clobber: a rename that refuses an existing name, or else a hard link.
        if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EEXIST && Unsupported(errno) && ::link(temporary, target) == 0) {
            ::unlink(temporary);
            return true;
        }
        targetExists = errno == EEXIST;
        return false;
    }
    struct stat existing {};
    if (::lstat(target, &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR; // became a folder since it was staged; never swap a folder in
            return false;
        }
        if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
            placement = Placement::Swapped;
            return true;
        }
        if (!Unsupported(errno)) {
            return false;
        }
        placement = Placement::Replaced;
    }
    return std::rename(temporary, target) == 0;
}

void TakeBack(const StagedFile& file, Placement placement) {
    switch (placement) {
    case Placement::New:
        ::unlink(file.target.c_str());
        break;
    case Placement::Swapped:
        ::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.target.c_str(),
                    RENAME_EXCHANGE);
        break;
    case Placement::Replaced:
        break; // the old file is gone; nothing can bring it back
    }
}

} // namespace

AtomicWriteResult StageFile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                            StagedFile& staged) {
    const std::string target = FollowLinks(path);
    if (target.empty()) {
        return AtomicWriteResult::CannotCreate;
    }
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing) {
        if (!S_ISREG(existing.st_mode)) {
            // A folder, a pipe or a device of that name is never replaced by a file: renaming
            // over /dev/null, say, would take the system's device away.
            errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
            return AtomicWriteResult::CannotCreate;
        }
        // A read-only file stays read-only: renaming over it would bypass its permissions.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return AtomicWriteResult::CannotCreate;
        }
    }
    std::string temporary;
    // A file being replaced may be private: its temporary is made private too, then given the
    // file's own mode (and, for root, its owner) before the first byte.
    const int fd = CreateTemporaryBeside(target, temporary, replacing ? 0600 : 0666);
    if (fd < 0) {
        return AtomicWriteResult::CannotCreate;
    }
    // The owner first: changing it clears the set-user and set-group bits the mode then restores.
    if (replacing && ((::geteuid() == 0 && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) ||
                      ::fchmod(fd, existing.st_mode & 07777) != 0)) {
        const int error = errno;
        ::close(fd);
        RemoveTemporary(temporary);
        errno = error;
        return AtomicWriteResult::CannotCreate;
    }
    // The first failure's reason is the one worth telling; later steps may overwrite errno.
    int failure = 0;
    const auto step = [&failure](bool ok) {
        if (!ok && failure == 0) {
            failure = errno != 0 ? errno : EIO;
        }
        return ok;
    };
    std::FILE* file = ::fdopen(fd, "wb");
    if (!step(file != nullptr)) {
        ::close(fd);
        RemoveTemporary(temporary);
        errno = failure;
        return AtomicWriteResult::CannotCreate;
    }
    // Large buffered writes: a big picture otherwise costs one system call per row.
    std::vector<char> buffer(std::size_t{1} << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    errno = 0;
    bool ok = false;
    try {
        ok = step(write(file));
    } catch (...) { // memory running out, say: no half-written file stays behind
        std::fclose(file);
        RemoveTemporary(temporary);
        throw;
    }
    ok = step(std::fflush(file) == 0) && ok;
    ok = step(::fsync(fd) == 0) && ok;
    ok = step(std::fclose(file) == 0) && ok;
    if (!ok) {
        RemoveTemporary(temporary);
        errno = failure;
        return AtomicWriteResult::WriteFailed;
    }
    staged = {target, temporary};
    return AtomicWriteResult::Written;
}

AtomicWriteResult CommitStagedFiles(std::vector<StagedFile>& files, bool replaceExisting) {
    std::set<std::string> folders;
    for (const StagedFile& file : files) {
        folders.insert(FolderOf(file.target));
    }
    std::vector<Placement> placements;
    bool targetExists = false;
    for (const StagedFile& file : files) {
        Placement placement{};
        if (!Place(file, replaceExisting, placement, targetExists)) {
            const int failure = errno;
            for (std::size_t i = placements.size(); i-- > 0;) {
                TakeBack(files[i], placements[i]);
            }
            DiscardStagedFiles(files);
            errno = failure;
            return targetExists ? AtomicWriteResult::TargetExists : AtomicWriteResult::WriteFailed;
        }
        placements.push_back(placement);
    }
    // What still lies under a temporary name is a replaced file's old contents.
    DiscardStagedFiles(files);
    for (const std::string& folder : folders) {
        SyncFolder(folder);
    }
    return AtomicWriteResult::Written;
}

void DiscardStagedFiles(std::vector<StagedFile>& files) {
    for (const StagedFile& file : files) {
        RemoveTemporary(file.temporary);
    }
    files.clear();
}

void RemoveTemporariesWhenStopped() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    LiveTemporaries::Instance();
    try {
        std::thread([stops] {
            int signal = 0;
            while (::sigwait(&stops, &signal) != 0) {
            }
            LiveTemporaries::Instance().RemoveAllAndExit(128 + signal);
        }).detach();
    } catch (const std::system_error&) {
        // No thread may start (a process limit): the signals then stop the program as they would.
        ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    }
}

AtomicWriteResult WriteFileAtomically(const std::string& path,
                                      const std::function<bool(std::FILE*)>& write,
                                      bool replaceExisting) {
    StagedFile staged;
    const AtomicWriteResult result = StageFile(path, write, staged);
    if (result != AtomicWriteResult::Written) {
        return result;
    }
    std::vector<StagedFile> files{staged};
    return CommitStagedFiles(files, replaceExisting);
}

} // namespace dravolin
