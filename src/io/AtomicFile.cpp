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
    std::string pattern = FolderOf(path) + "/." + NameOf(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return AtomicWriteResult::CannotCreate;
    }
    const std::string temporary(name.data());
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
        ::unlink(temporary.c_str());
        return AtomicWriteResult::CannotCreate;
    }
    // Large buffered writes: a big picture otherwise costs one system call per row.
    std::vector<char> buffer(std::size_t{1} << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    bool ok = write(file);
    ok = std::fflush(file) == 0 && ok;
    ok = ::fchmod(fd, PermissionsFor(path)) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    bool targetExists = false;
    ok = ok && MoveIntoPlace(temporary, path, replaceExisting, targetExists);
    if (!ok) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        errno = failure;
        return targetExists ? AtomicWriteResult::TargetExists : AtomicWriteResult::WriteFailed;
    }
    return AtomicWriteResult::Written;
}

} // namespace dravolin
