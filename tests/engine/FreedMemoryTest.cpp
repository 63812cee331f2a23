// Freed buffers kept for the next ones, and given back on request.

#include "io/FreedMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>

namespace dravolin {
namespace {

// The process's resident memory, in bytes.
std::size_t Resident() {
    std::size_t size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(FreedMemory, ALargeBufferFreedServesTheNextAndGoesBackOnRequest) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the checkers' allocators keep memory as they choose";
#else
    constexpr std::size_t kBytes = std::size_t{96} << 20; // a 24 MP picture's labels
    const auto written = [] {
        std::unique_ptr<char[]> buffer(new char[kBytes]);
        std::memset(buffer.get(), 1, kBytes);
        return buffer;
    };
    ReturnFreedMemory(); // what earlier tests left
    const std::size_t before = Resident();
    written().reset();
    const std::size_t kept = Resident();
    EXPECT_GT(kept, before + kBytes / 2); // freed, and still the program's
    written().reset();
    EXPECT_LT(Resident(), kept + kBytes / 4); // the same size again: served from what was kept
    ReturnFreedMemory();
    EXPECT_LT(Resident() + kBytes / 2, kept);
#endif
}

} // namespace
} // namespace dravolin
