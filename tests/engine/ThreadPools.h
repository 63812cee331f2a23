#pragma once

// Thread pools of a chosen size, made once, for running the parallel paths on a given number of
// threads whatever the machine has.

#include "segment/ThreadPool.h"

#include <map>
#include <memory>

namespace dravolin::testing {

inline ThreadPool& PoolOf(int threads) {
    static std::map<int, std::unique_ptr<ThreadPool>> pools;
    std::unique_ptr<ThreadPool>& pool = pools[threads];
    if (!pool) {
        pool = std::make_unique<ThreadPool>(threads);
    }
    return *pool;
}

} // namespace dravolin::testing
