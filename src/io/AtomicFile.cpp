#include "io/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dravolin {

namespace {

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

mode_t PermissionsFor(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    // umask can only be read by setting it; do that once, before any worker thread writes.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return 0666 & ~mask;
}

// Moves the finished temporary file into place; without replacing, an existing target wins.
bool MoveIntoPlace(const std::string& temporary, const std::string& path, bool replaceExisting,
                   bool& targetExists) {
    targetExists = false;
    if (replaceExisting) {
        return std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    // link() refuses to replace an existing name, which makes the no-clobber check atomic.
    if (::link(temporary.c_str(), path.c_str()) != 0) {
        targetExists = errno == EEXIST;
        return false;
    }
    ::unlink(temporary.c_str());
    return true;
}

} // namespace

AtomicWriteResult WriteFileAtomically(const std::string& path,
                                      const std::function<bool(std::FILE*)>& write,
                                      bool replaceExisting) {
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        errno = EISDIR; // a folder of that name can never be replaced by the file
        return AtomicWriteResult::CannotCreate;
    }
    std::string pattern = FolderOf(path) + "/." + NameOf(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return AtomicWriteResult::CannotCreate;
    }
    const std::string temporary(name.data());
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
        ::unlink(temporary.c_str());
        errno = failure;
        return AtomicWriteResult::CannotCreate;
    }
    // Large buffered writes: a big picture otherwise costs one system call per row.
    std::vector<char> buffer(std::size_t{1} << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    errno = 0;
    bool ok = step(write(file));
    ok = step(std::fflush(file) == 0) && ok;
    const mode_t permissions = PermissionsFor(path);
    ok = step(::fchmod(fd, permissions) == 0) && ok;
    ok = step(::fsync(fd) == 0) && ok;
    ok = step(std::fclose(file) == 0) && ok;
    bool targetExists = false;
    ok = ok && step(MoveIntoPlace(temporary, path, replaceExisting, targetExists));
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = failure;
        return targetExists ? AtomicWriteResult::TargetExists : AtomicWriteResult::WriteFailed;
    }
    return AtomicWriteResult::Written;
}

} // namespace dravolin
