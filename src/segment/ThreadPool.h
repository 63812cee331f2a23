#pragma once

#include <condition_variable>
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

} // namespace dravolin
