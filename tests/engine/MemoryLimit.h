#pragma once

// Running code under a limit on the address space, in a child process (a death test).

#include "io/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DRAVOLIN_ADDRESS_SPACE_IS_RESERVED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DRAVOLIN_ADDRESS_SPACE_IS_RESERVED 1
#endif
#endif

namespace dravolin::testing {

// The process's address space in bytes, from /proc/self/statm.
inline std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// While it lives, what the program frees goes back to the system at once, as a limit on the
// address space expects (the program keeps it for its next buffers otherwise).
struct FreedMemoryGivenBack {
    FreedMemoryGivenBack() {
        KeepFreedMemory(false);
        ReturnFreedMemory();
    }
    ~FreedMemoryGivenBack() { KeepFreedMemory(true); }
    FreedMemoryGivenBack(const FreedMemoryGivenBack&) = delete;
    FreedMemoryGivenBack& operator=(const FreedMemoryGivenBack&) = delete;
};

// Exits the child with 0 when `passes` holds under `spare` bytes more address space than it
// uses now, 1 when not.
[[noreturn]] inline void ExitWithSpareAddressSpace(std::size_t spare, const std::function<bool()>& passes) {
    const FreedMemoryGivenBack givenBack;
    rlimit limit{};
    limit.rlim_cur = AddressSpaceInUse() + spare;
    limit.rlim_max = RLIM_INFINITY;
    ::setrlimit(RLIMIT_AS, &limit);
    std::_Exit(passes() ? 0 : 1);
}

} // namespace dravolin::testing
