#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravolin {

// Asks the kernel to back the whole 2 MB pages inside [data, data + bytes) with huge pages,
// before the buffer is first written: a fresh buffer of hundreds of megabytes then costs a few
// hundred page faults instead of tens of thousands. Small buffers are left alone; a refusal
// changes nothing.
inline void AdviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHugePage) {
        return;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

// An empty vector with room for `count` elements, which huge pages back where the kernel can.
template <class T>
std::vector<T> HugePageVector(std::size_t count) {
    std::vector<T> values;
    values.reserve(count);
    AdviseHugePages(values.data(), count * sizeof(T));
    return values;
}

} // namespace dravolin
