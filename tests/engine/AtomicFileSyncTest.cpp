// The atomic write must have its data on disk before the file appears under its name: otherwise a
// crash right after the rename can leave an empty or partial file where the old one was. The calls
// that sync and that give the file its name are interposed here and their order recorded.

#include "TempDir.h"
#include "io/AtomicFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The test runs WriteFileAtomically through wrappers for the sync, rename and link calls, which
// note the call and an inode, then hand the arguments to the real function. Nothing is noted until
// the test sets recording. Afterwards the test takes the inode of the finished file and keeps the
// events that carry it, so one file can be followed although its name changes on the way. Both
// sides share plain globals, so events has to be cleared before each write.
struct FileEvent {
    std::string call;
    ino_t inode;
};

bool recording = false;
std::vector<FileEvent> events;

template <typename Function>
Function Next(const char* name) {
    // RTLD_NEXT looks the name up in the libraries after this program, which finds the C library's
    // function. Calling fsync by name from its wrapper would only enter the wrapper again.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void RecordPath(const char* call, int folder, const char* path) {
    struct stat info {};
    // The inode is read before the real call, because after a rename the old name is gone.
    if (recording && ::fstatat(folder, path, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        events.push_back({call, info.st_ino});
    }
}

} // namespace

extern "C" {

int fsync(int fd) {
    struct stat info {};
    if (recording && ::fstat(fd, &info) == 0) {
        events.push_back({"fsync", info.st_ino});
    }
    return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    struct stat info {};
    if (recording && ::fstat(fd, &info) == 0) {
        // Noted with the same word as fsync, so the test accepts either call as the sync.
        events.push_back({"fsync", info.st_ino});
    }
    return Next<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) {
    RecordPath("name", AT_FDCWD, from);
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    RecordPath("name", fromFolder, from);
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from,
                                                                        toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    RecordPath("name", fromFolder, from);
    return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
    RecordPath("name", AT_FDCWD, from);
    return Next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    RecordPath("name", fromFolder, from);
    return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from,
                                                                           toFolder, to, flags);
}

} // extern "C"

namespace dravolin {
namespace {

TEST(AtomicFile, SyncsTheDataBeforeTheFileTakesItsName) {
    testing::TempDir dir;
    const std::string path = dir.File("target");
    for (const bool replace : {true, false}) {
        std::filesystem::remove(path);
        events.clear();
        recording = true;
        const AtomicWriteResult result = WriteFileAtomically(
            path, [](std::FILE* file) { return std::fputs("data", file) >= 0; }, replace);
        recording = false;
        ASSERT_EQ(result, AtomicWriteResult::Written);

        struct stat written {};
        ASSERT_EQ(::stat(path.c_str(), &written), 0);
        std::vector<std::string> order;
        for (const FileEvent& event : events) {
            if (event.inode == written.st_ino) {
                order.push_back(event.call);
            }
        }
        ASSERT_FALSE(order.empty()) << "replace " << replace;
        // The first event is a sync and a naming exists somewhere in the list, so a sync must have
        // come before the first naming.
        EXPECT_EQ(order.front(), "fsync") << "replace " << replace;
        EXPECT_NE(std::find(order.begin(), order.end(), "name"), order.end()) << "replace " << replace;
    }
}

} // namespace
} // namespace dravolin
