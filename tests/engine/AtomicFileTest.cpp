// The one write primitive under every output. The calls that sync and that give a file its name
// are interposed here: their order is recorded (the data must be on disk before the file appears
// under its name, or a crash can leave an empty file where the old one was), and hard links can
// be taken away, as on FAT and exFAT disks.

#include "TempDir.h"
#include "io/AtomicFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// The tests write small files into a temporary folder, then check the result code, the bytes, the
// permissions and the number of entries left behind, which shows up a forgotten temporary.
// Wrappers around the sync, rename and link calls sit between the code under test and the C
// library; two global flags make them note events or refuse hard links. A test that sets a flag
// has to clear it again, since the globals outlive it. The permission cases run through
// RunUnprivileged, possibly in a child process, so they answer with a bool instead of using test
// assertions.
struct FileEvent {
    std::string call;
    ino_t inode;
};

bool recording = false;
std::vector<FileEvent> events;
// While set, link and linkat fail before they note an event or reach the C library; the rename
// calls keep working.
bool withoutHardLinks = false;

template <typename Function>
Function Next(const char* name) {
    // The search starts after this program, so it finds the C library's function and not the
    // wrapper of the same name, which would call itself without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void RecordPath(const char* call, int folder, const char* path) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW gives the inode of the entry being renamed or linked, not of a file it
    // may point to. It is read before the real call, while the old name still exists.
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
        // Both sync calls are noted as "fsync", because the order test does not care which one was
        // used.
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
    if (withoutHardLinks) {
        // EPERM is what Linux reports for a file system that has no hard links, so the caller sees
        // the same error as on such a disk.
        errno = EPERM;
        return -1;
    }
    RecordPath("name", AT_FDCWD, from);
    return Next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (withoutHardLinks) {
        errno = EPERM;
        return -1;
    }
    RecordPath("name", fromFolder, from);
    return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from,
                                                                           toFolder, to, flags);
}

} // extern "C"

namespace dravolin {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// fputs gives a negative value on failure, so the result is true when the text was accepted.
// Writers report success this way, and false makes the whole write fail.
const auto kWriteNew = [](std::FILE* file) { return std::fputs("new", file) >= 0; };
const std::vector<uint8_t> kNew = {'n', 'e', 'w'};
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

// Counts direct entries only: a subfolder or a symbolic link is one entry, and what lies inside a
// subfolder is not counted.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(AtomicFile, AShortWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("target");
    WriteBytes(path, {1, 2, 3});

    const auto shortWrite = [](std::FILE* file) {
        // Some bytes are written before the failure, so there is partial content that must not
        // reach the target.
        std::fputs("partial", file);
        return false; // as when the disk fills up halfway
    };
    EXPECT_EQ(WriteFileAtomically(path, shortWrite), AtomicWriteResult::WriteFailed);

    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}


TEST(AtomicFile, AWriterThatThrowsLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("target");
    WriteBytes(path, kOld);
    const auto runsOutOfMemory = [](std::FILE* file) -> bool {
        std::fputs("partial", file);
        throw std::bad_alloc();
    };
    // Declared outside the check, so it is still alive when the entries are counted below. The
    // temporary must therefore be gone once the exception has left StageFile, without waiting for
    // this object to be destroyed.
    StagedFile staged;
    EXPECT_THROW(StageFile(path, runsOutOfMemory, staged), std::bad_alloc);
    EXPECT_THROW(WriteFileAtomically(path, runsOutOfMemory), std::bad_alloc);
    EXPECT_EQ(ReadBytes(path), kOld);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, ASymbolicLinkStaysALinkAndItsFileIsReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "real");
    const std::string real = dir.File("real/photo.dvl");
    struct Case {
        const char* name;
        std::string link;
        // The text stored in the link, which read_symlink must give back unchanged. A relative one
        // is resolved from the link's own folder, not from the working directory.
        std::string pointsTo;
    };
    const Case cases[] = {
        {"absolute", dir.File("a.dvl"), real},
        {"relative", dir.File("r.dvl"), "real/photo.dvl"},
        {"chain", dir.File("c.dvl"), "a.dvl"}, // c → a → real
    };
    for (const Case& c : cases) {
        std::filesystem::create_symlink(c.pointsTo, c.link);
    }
    for (const Case& c : cases) {
        // The old bytes are put back for each case, so finding the new ones proves that this very
        // link was followed.
        WriteBytes(real, kOld);
        ASSERT_EQ(WriteFileAtomically(c.link, kWriteNew), AtomicWriteResult::Written) << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.name;
        EXPECT_EQ(std::filesystem::read_symlink(c.link), c.pointsTo) << c.name;
        EXPECT_EQ(ReadBytes(real), kNew) << c.name;
        EXPECT_EQ(EntriesIn(dir.Path() / "real"), 1u) << c.name; // no temporary left anywhere
    }
    // The four are the folder real and the links a.dvl, r.dvl and c.dvl.
    EXPECT_EQ(EntriesIn(dir.Path()), 4u);

    // Without replacing, a link to an existing file is an existing target.
    EXPECT_EQ(WriteFileAtomically(dir.File("a.dvl"), kWriteNew, false), AtomicWriteResult::TargetExists);
    // A link to nothing yet: the file it names is created.
    std::filesystem::create_symlink("real/later.dvl", dir.File("dangling.dvl"));
    // Written even though replacing is off: the link exists, but the file it names does not, and
    // that file decides.
    EXPECT_EQ(WriteFileAtomically(dir.File("dangling.dvl"), kWriteNew, false), AtomicWriteResult::Written);
    EXPECT_EQ(ReadBytes(dir.File("real/later.dvl")), kNew);
    // A loop of links can never be written.
    std::filesystem::create_symlink("loop2", dir.File("loop1"));
    std::filesystem::create_symlink("loop1", dir.File("loop2"));
    EXPECT_EQ(WriteFileAtomically(dir.File("loop1"), kWriteNew), AtomicWriteResult::CannotCreate);
}

// Runs `check` as an unprivileged user: in a child that drops root's rights when the tests run
// as root. Gives false when rights cannot be dropped.
bool RunUnprivileged(const std::filesystem::path& folder, const std::function<bool()>& check,
                     bool& passed) {
    // Without root's rights the check can run right here, and no child is needed.
    if (::geteuid() != 0) {
        passed = check();
        return true;
    }
    // The child will be another user than the folder's owner, so it needs rights for everyone to
    // create files in it.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The chain stops at the first call that fails.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        // The child can hand back nothing but its exit status, as its memory is a copy: 77 means
        // the rights were not dropped, 0 that the check passed and 1 that it failed. _Exit ends it
        // without running destructors, so the child's copy of TempDir does not clean up the folder
        // the parent still uses.
        std::_Exit(!dropped ? 77 : check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A child killed by a signal did not exit with 77, so this gives true with passed false, and
    // the test fails instead of being skipped.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 77);
}

struct PermissionCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    // May run in a forked child, where a failed test assertion would not reach the parent; the
    // returned bool does.
    std::function<bool(const std::filesystem::path& folder)> check;
};

class AtomicFilePermissions : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(AtomicFilePermissions, HoldForAnOrdinaryUser) {
    TempDir dir;
    bool passed = false;
    const std::filesystem::path folder = dir.Path();
    // GetParam is called inside the lambda, in the child if there is one; the fork copies the
    // parameter along with everything else.
    if (!RunUnprivileged(folder, [&] { return GetParam().check(folder); }, passed)) {
        GTEST_SKIP() << "running as root, and the test cannot drop root's rights";
    }
    EXPECT_TRUE(passed);
}

namespace fs = std::filesystem;

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFilePermissions,
    ::testing::Values(
        PermissionCase{"AReadOnlyFileIsRefusedAndKept",
                       [](const fs::path& folder) {
                           const std::string path = (folder / "locked.dvl").string();
                           WriteBytes(path, kOld);
                           // Mode 0440. The folder stays writable, and a rename needs rights on
                           // the folder, not on the file it replaces, so the refusal cannot be
                           // left to the rename.
                           fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
                           const AtomicWriteResult result = WriteFileAtomically(path, kWriteNew);
                           // errno is compared before the calls that follow in this chain, since
                           // reading the file or listing the folder could change it.
                           return result == AtomicWriteResult::CannotCreate && errno == EACCES &&
                                  ReadBytes(path) == kOld && EntriesIn(folder) == 1;
                       }},
        PermissionCase{"AFolderWithoutWritePermissionIsRefused",
                       [](const fs::path& folder) {
                           const fs::path locked = folder / "locked";
                           fs::create_directory(locked);
                           WriteBytes((locked / "p.dvl").string(), kOld);
                           // Read and search rights, but no write: the old file can be opened,
                           // while no entry can be added or renamed.
                           fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
                           const AtomicWriteResult result =
                               WriteFileAtomically((locked / "p.dvl").string(), kWriteNew);
                           // Write permission is given back before the result is judged, so the
                           // folder can be emptied later even when the check fails.
                           fs::permissions(locked, fs::perms::owner_all);
                           return result == AtomicWriteResult::CannotCreate &&
                                  ReadBytes((locked / "p.dvl").string()) == kOld && EntriesIn(locked) == 1;
                       }},
        PermissionCase{"AReplacedFileKeepsItsPermissions",
                       [](const fs::path& folder) {
                           const std::string path = (folder / "shared.dvl").string();
                           WriteBytes(path, kOld);
                           // Mode 0644, set explicitly so that the starting mode does not depend
                           // on the umask of the test run.
                           const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read;
                           fs::permissions(path, mode);
                           return WriteFileAtomically(path, kWriteNew) == AtomicWriteResult::Written &&
                                  fs::status(path).permissions() == mode && ReadBytes(path) == kNew;
                       }},
        PermissionCase{"APrivateFileIsPrivateWhileItIsWritten",
                       [](const fs::path& folder) {
                           const std::string path = (folder / "private.dvl").string();
                           WriteBytes(path, kOld);
                           fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
                           mode_t during = 0;
                           // The writer looks at the very file it is given, while the data is
                           // still to be written. Checking the mode only after the write would
                           // miss a moment in which others could read it.
                           const auto write = [&](std::FILE* file) {
                               struct stat info {};
                               ::fstat(::fileno(file), &info);
                               // The mask drops the file type and keeps the permission bits along
                               // with set-user-ID, set-group-ID and sticky, so an unexpected one
                               // of these would also break the comparison with 0600.
                               during = info.st_mode & 07777;
                               return kWriteNew(file);
                           };
                           return WriteFileAtomically(path, write) == AtomicWriteResult::Written &&
                                  during == 0600 && fs::status(path).permissions() ==
                                                        (fs::perms::owner_read | fs::perms::owner_write);
                       }},
        PermissionCase{"ANewFileFollowsTheUmask",
                       [](const fs::path& folder) {
                           // New files usually ask for 0666; without the bits of 027 that leaves
                           // 0640, which is what the last line expects. The umask belongs to the
                           // whole process, so it is put back before returning.
                           const mode_t previous = ::umask(027);
                           const std::string path = (folder / "fresh.dvl").string();
                           const bool written = WriteFileAtomically(path, kWriteNew) == AtomicWriteResult::Written;
                           ::umask(previous);
                           return written && fs::status(path).permissions() ==
                                                 (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicFile, RootReplacingAnotherUsersFileKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempDir dir;
    const std::string path = dir.File("theirs.dvl");
    WriteBytes(path, kOld);
    // Owner and group both change to 65534, so the test can tell them from root's 0.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    // Starts as root's number, so a writer that is never called fails the check below as surely as
    // one that runs on a file still owned by root.
    uid_t during = 0;
    const auto write = [&](std::FILE* file) {
        struct stat info {};
        ::fstat(::fileno(file), &info);
        during = info.st_uid;
        return kWriteNew(file);
    };
    ASSERT_EQ(WriteFileAtomically(path, write), AtomicWriteResult::Written);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(during, 65534u); // from before the first byte
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(ReadBytes(path), kNew);
}

TEST(AtomicFile, AnyNameTheFileSystemAllowsCanBeWritten) {
    TempDir dir;
    // With NAME_MAX at 255 this is 251 letters and the four of ".bmp". A temporary named by adding
    // to the target's name would be too long for the folder.
    const std::string longest = dir.File(std::string(NAME_MAX - 4, 'n') + ".bmp"); // 255 bytes
    ASSERT_EQ(WriteFileAtomically(longest, kWriteNew), AtomicWriteResult::Written) << std::strerror(errno);
    EXPECT_EQ(ReadBytes(longest), kNew);
    ASSERT_EQ(WriteFileAtomically(longest, kWriteNew), AtomicWriteResult::Written); // and replaced
    EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(AtomicFile, NoClobberWorksWithoutHardLinks) {
    TempDir dir;
    const std::string path = dir.File("target");
    withoutHardLinks = true;
    // Both results are kept and judged after the flag is cleared, so a failed check cannot leave
    // hard links switched off for later tests.
    const AtomicWriteResult first = WriteFileAtomically(path, kWriteNew, false);
    // Replaces what the first write left, so the old bytes found at the end prove that the second
    // write did not touch the file.
    WriteBytes(path, kOld);
    const AtomicWriteResult second = WriteFileAtomically(path, kWriteNew, false);
    withoutHardLinks = false;
    EXPECT_EQ(first, AtomicWriteResult::Written);
    EXPECT_EQ(second, AtomicWriteResult::TargetExists);
    EXPECT_EQ(ReadBytes(path), kOld);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, StagedFilesAreCommittedAllOrNone) {
    TempDir dir;
    const std::string first = dir.File("photo.bmp");
    const std::string second = dir.File("photo.dvl");
    struct Case {
        const char* name;
        bool replace;
        bool firstExists;
        // Runs between staging and committing, so both files stage without trouble and the failure
        // comes once the commit is under way.
        std::function<void()> blockSecond; // after staging: what makes the second fail
        AtomicWriteResult expected;
    };
    // The first case has no earlier photo.bmp, so undoing means removing it; the second has one,
    // so undoing means bringing back its bytes. A folder in the way of photo.dvl cannot be
    // replaced by a file even when replacing is allowed.
    const Case cases[] = {
        {"second taken, no replacing", false, false, [&] { WriteBytes(second, kOld); },
         AtomicWriteResult::TargetExists},
        {"second became a folder, replacing", true, true,
         [&] { std::filesystem::create_directory(second); }, AtomicWriteResult::WriteFailed},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(first);
        // remove_all and not remove, because a case may leave a folder with this name.
        std::filesystem::remove_all(second);
        if (c.firstExists) {
            WriteBytes(first, kOld);
        }
        std::vector<StagedFile> staged(2);
        // Written means here that the data is staged; the target gets its name in
        // CommitStagedFiles.
        ASSERT_EQ(StageFile(first, kWriteNew, staged[0]), AtomicWriteResult::Written);
        ASSERT_EQ(StageFile(second, kWriteNew, staged[1]), AtomicWriteResult::Written);
        c.blockSecond();

        EXPECT_EQ(CommitStagedFiles(staged, c.replace), c.expected) << c.name;

        // The list is emptied on failure too, so the caller has nothing left to commit or clean
        // up.
        EXPECT_TRUE(staged.empty()) << c.name;
        if (c.firstExists) {
            EXPECT_EQ(ReadBytes(first), kOld) << c.name; // put back
        } else {
            EXPECT_FALSE(std::filesystem::exists(first)) << c.name; // taken away again
        }
        // What blocked the second file is still there in both cases, and photo.bmp is there as
        // well if it existed before: one entry, then two.
        EXPECT_EQ(EntriesIn(dir.Path()), c.firstExists ? 2u : 1u) << c.name; // no temporaries
    }
}

TEST(AtomicFile, SyncsTheDataBeforeTheFileTakesItsName) {
    TempDir dir;
    const std::string path = dir.File("target");
    for (const bool replace : {true, false}) {
        // Both rounds start without a target, so the write succeeds with replacing on or off and
        // each way of giving the name is checked.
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
            // The inode stays the same through a rename or a link, so it ties events noted under
            // the temporary name to the finished file. Events of other files, such as a sync of
            // the folder, drop out.
            if (event.inode == written.st_ino) {
                order.push_back(event.call);
            }
        }
        ASSERT_FALSE(order.empty()) << "replace " << replace;
        // With a sync first and a naming somewhere in the list, the naming cannot have come before
        // the first sync.
        EXPECT_EQ(order.front(), "fsync") << "replace " << replace;
        EXPECT_NE(std::find(order.begin(), order.end(), "name"), order.end()) << "replace " << replace;
    }
}

} // namespace
} // namespace dravolin
