#include "io/FreedMemory.h"

#include <malloc.h>

#include <climits>

namespace dravolin {

void KeepFreedMemory(bool keep) {
    // Kept: large blocks come from the heap rather than mappings of their own (which go as they
    // are freed), and the heap's free top is not trimmed. Else the allocator's default settings.
    constexpr int kDefaultThreshold = 128 * 1024, kDefaultMappings = 65536;
    ::mallopt(M_MMAP_MAX, keep ? 0 : kDefaultMappings);
    ::mallopt(M_TRIM_THRESHOLD, keep ? INT_MAX : kDefaultThreshold);
    if (!keep) {
        ::mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
    }
}

void ReturnFreedMemory() { ::malloc_trim(0); }

} // namespace dravolin
