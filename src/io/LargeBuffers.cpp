// Every buffer of the program of a few megabytes or more is mapped before it is returned, a part
// on each core. A fresh buffer is otherwise mapped 4 KB at a time as it is first written, one
// page fault each: on a virtual machine that was a third of the time an 18 MP photograph took
// to become a paint-by-number sheet. One place for all of them (pictures, records, labels,
// sheets); new[] and the no-throw forms come here too. A program that defines an operator new of
// its own (a test, say) keeps it, and this file goes unlinked.
// Freed memory stays with the program for its next buffers (see FreedMemory.h).
//
// Huge pages are not asked for: on the virtual machines measured, the kernel found them in
// memory the host had not backed yet, and their first writing cost up to eight times that of
// small pages (the 24 MP sheet from its JPEG took 13 % longer; the growing of a picture already
// in memory, 9 % shorter, is the one step they helped).

#include "io/FreedMemory.h"
#include "segment/ThreadPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it, and the pages come as written
#endif

constexpr std::uintptr_t kPage = 4096;
constexpr std::size_t kLargeBuffer = std::size_t{8} << 20;

// Maps the pages of [begin, end) (whole pages) now, a part on each core. On a virtual machine
// fresh memory is backed by the host as it is first touched, slowly: one writer touching a
// buffer page after page waited three times as long as the cores side by side.
void Populate(std::uintptr_t begin, std::uintptr_t end) {
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t pages = (end - begin) / kPage;
    const std::size_t parts = std::min(cores, pages);
    dravolin::RunOnThreadsOfTheirOwn(static_cast<int>(parts), [&](int part) {
        const std::uintptr_t from = begin + pages * static_cast<std::size_t>(part) / parts * kPage;
        const std::uintptr_t to = begin + pages * static_cast<std::size_t>(part + 1) / parts * kPage;
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
}

// Maps the whole pages inside [data, data + bytes) before the buffer is first written. Small
// buffers are left alone; a refusal changes nothing.
void PrepareLargeBuffer(void* data, std::size_t bytes) {
    if (bytes < kLargeBuffer) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
    if (end > begin) {
        try {
            Populate(begin, end);
        } catch (...) { // no memory even for the helpers' list: the pages come as written
        }
    }
}

} // namespace

// The checkers bring allocators of their own, which this would hide.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace {

const bool kFreedMemoryKept = (dravolin::KeepFreedMemory(true), true);

} // namespace

void* operator new(std::size_t bytes) {
    for (;;) {
        if (void* data = std::malloc(bytes > 0 ? bytes : 1)) {
            PrepareLargeBuffer(data, bytes);
            return data;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

#endif
