#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace dravolin {

enum class AtomicWriteResult {
    Written,
    CannotCreate,  // the target may not be written, or no temporary file could be made beside it
    WriteFailed,   // a write, flush or the final rename failed
    TargetExists,  // the target exists and replacing it was not allowed
};

// Writes a file so that a failure never destroys what was there: the bytes go to a temporary file
// in the target's folder, which is flushed to disk and renamed over the target only when every byte
// is written; the folder is then flushed too, so that the new name outlives a crash. On any failure
// the temporary file is removed and the target is untouched. `write` gets the open stream and
// returns false when a write came up short. A target that is a symbolic link stays one: the file it
// points to is replaced. A target the process may not write (a read-only file), or one that is not
// a regular file (a folder, a pipe, a device; links followed), is refused before anything is
// written. A new file gets the permissions the process's umask allows; a replaced file keeps its
// permissions. After a failure errno still tells why.
AtomicWriteResult WriteFileAtomically(const std::string& path,
                                      const std::function<bool(std::FILE*)>& write,
                                      bool replaceExisting = true);

// A file written and synced beside its target, not yet under the target's name.
struct StagedFile {
    std::string target;    // the path written to, symbolic links followed
    std::string temporary; // the hidden file beside it that holds the bytes
};

// The first half of WriteFileAtomically: every check and every byte, but no rename. On success
// `staged` names the temporary file, which CommitStagedFiles or DiscardStagedFiles must consume.
// An exception from `write` passes on, the temporary file removed.
AtomicWriteResult StageFile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                            StagedFile& staged);

// Moves every staged file under its name, or none: when one cannot be moved, the ones already
// moved are taken back (a replaced file returns where the filesystem can swap two names
// atomically) and every temporary file is removed. Consumes `files` in every case.
AtomicWriteResult CommitStagedFiles(std::vector<StagedFile>& files, bool replaceExisting);

// Removes the temporary files of files that will not be committed.
void DiscardStagedFiles(std::vector<StagedFile>& files);

// From now on SIGINT and SIGTERM remove every temporary file being written and end the program
// with status 128 + the signal's number (130, 143). Call it first in main, before any thread
// starts: the signals are blocked in every thread and taken by a thread of their own.
void RemoveTemporariesWhenStopped();

} // namespace dravolin
