#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace dravolin {

enum class AtomicWriteResult {
    Written,
    CannotCreate,  // no temporary file could be made beside the target
    WriteFailed,   // a write, flush or the final rename failed
    TargetExists,  // the target exists and replacing it was not allowed
};

// Writes a file so that a failure never destroys what was there: the bytes go to a temporary file
// in the target's folder, which is flushed to disk and renamed over the target only when every
// byte is written. On any failure the temporary file is removed and the target is untouched.
// `write` gets the open stream and returns false when a write came up short. A new file gets the
// permissions the process's umask allows; a replaced file keeps its permissions. After a failure
// errno still tells why.
AtomicWriteResult WriteFileAtomically(const std::string& path,
                                      const std::function<bool(std::FILE*)>& write,
                                      bool replaceExisting = true);

} // namespace dravolin
