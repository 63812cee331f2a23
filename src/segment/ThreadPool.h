#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dravolin {

// A few worker threads, started once and reused: Run hands out tasks 0 … count − 1 to the
// workers and the calling thread and returns when every task is done, so consecutive calls are
// the phases of an algorithm with a barrier between them. While one caller has the pool, another
// (a second picture of the batch tool, say) runs its tasks itself, one after the other.
class ThreadPool {
  public:
    explicit ThreadPool(int threads); // threads in all, the caller's included; at least 1
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int Threads() const { return static_cast<int>(workers_.size()) + 1; }
    // A task's exception (memory running out, say) is raised again here, once all are done.
    void Run(int count, const std::function<void(int task)>& task);

    // One pool for the whole program, as large as the machine.
    static ThreadPool& Shared();

  private:
    void Work();
    bool TakeTask(int& task);
    void RunTask(const std::function<void(int)>& task, int index, std::unique_lock<std::mutex>& lock);

    std::vector<std::thread> workers_;
    std::mutex caller_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int unfinished_ = 0;
    std::size_t generation_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
};

// Rows [begin, end) cut into horizontal strips of equal height (the last may be shorter), as many
// as the pool has threads and no more than there are rows: one task each.
class RowStrips {
  public:
    RowStrips(int32_t begin, int32_t end, const ThreadPool* pool) : begin_(begin), end_(end) {
        const int32_t rows = std::max(end - begin, 1);
        const int32_t parts = std::min(pool != nullptr ? pool->Threads() : 1, rows);
        rowsPerStrip_ = (rows + parts - 1) / parts;
    }

    int32_t Count() const { return end_ > begin_ ? (end_ - begin_ + rowsPerStrip_ - 1) / rowsPerStrip_ : 0; }
    int32_t RowsPerStrip() const { return rowsPerStrip_; }
    int32_t First(int32_t strip) const { return begin_ + strip * rowsPerStrip_; }
    int32_t End(int32_t strip) const { return std::min(end_, First(strip) + rowsPerStrip_); }

  private:
    int32_t begin_;
    int32_t end_;
    int32_t rowsPerStrip_;
};

// Runs task(0 … count − 1) side by side on threads started for them, task 0 here: for work that
// cannot wait for the pool while it is taken (a writer running as one of the pool's tasks, say)
// or must not touch it (memory being handed out). When no thread can be started, the rest run
// here. A task's exception is raised again here, once all are done.
void RunOnThreadsOfTheirOwn(int count, const std::function<void(int)>& task);

// Runs task(0 … count − 1) on the pool, or here when there is none.
inline void RunTasks(ThreadPool* pool, int count, const std::function<void(int)>& task) {
    if (pool != nullptr && count > 1) {
        pool->Run(count, task);
    } else {
        for (int i = 0; i < count; ++i) {
            task(i);
        }
    }
}

} // namespace dravolin
