#pragma once

#include <atomic>
#include <cstdint>

namespace dravolin {

// How far a long read or write has come: set by the thread doing it, read by the window's thread
// for its progress bar. Units are the operation's own (rows, bytes); 0 of 0 means not known.
struct Progress {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};

    void Start(int64_t units) {
        done.store(0, std::memory_order_relaxed);
        total.store(units, std::memory_order_relaxed);
    }
    void Advance(int64_t units) { done.fetch_add(units, std::memory_order_relaxed); }
};

} // namespace dravolin
