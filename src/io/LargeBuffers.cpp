// Every buffer of the program that spans a few huge pages gets them where the kernel can. A
// fresh buffer is otherwise mapped 4 KB at a time as it is first written, one page fault each:
// on a virtual machine that was a third of the time an 18 MP photograph took to become a
// paint-by-number sheet. One place for all of them (pictures, records, labels, sheets); new[]
// and the no-throw forms come here too. A program that defines an operator new of its own (a
// test, say) keeps it, and this file goes unlinked.

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Asks for huge pages over the whole 2 MB pages inside [data, data + bytes), before the buffer
// is first written. Small buffers are left alone; a refusal changes nothing.
void AdviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHugePage) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

} // namespace

// The checkers bring allocators of their own, which this would hide.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

void* operator new(std::size_t bytes) {
    for (;;) {
        if (void* data = std::malloc(bytes > 0 ? bytes : 1)) {
            AdviseHugePages(data, bytes);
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
