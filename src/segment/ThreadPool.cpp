/*
 * Hands numbered tasks to a set of sleeping worker threads and to the caller. Run publishes a
 * batch under mutex_ and wakes the workers; they and the caller draw indices from one shared
 * counter until none is left, and the last task to finish wakes the caller. The batch's fields are
 * read and written with mutex_ held, while the tasks run without it. RunOnThreadsOfTheirOwn shares
 * none of this state.
 */
#include "segment/ThreadPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace dravolin {

// The calling thread counts as one, so 4 starts three workers and 1 or less starts none.
ThreadPool::ThreadPool(int threads) {
    for (int i = 1; i < std::max(threads, 1); ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break; // a limit on threads: the work runs on those that started, the caller's at least
        }
    }
}

ThreadPool::~ThreadPool() {
    {
        // Set under the mutex, so a worker between testing its condition and falling asleep cannot
        // miss the wake-up.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void RunOnThreadsOfTheirOwn(int count, const std::function<void(int)>& task) {
    // One slot per task: each thread writes only its own, so no lock is needed.
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(std::max(count, 0)));
    const auto run = [&](int index) {
        try {
            task(index);
        } catch (...) {
            failures[static_cast<std::size_t>(index)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    int index = 1;
    try {
        // Room is made first, so adding a started thread never has to move the others.
        helpers.reserve(static_cast<std::size_t>(std::max(count - 1, 0)));
        for (; index < count; ++index) {
            helpers.emplace_back(run, index);
        }
    } catch (...) { // no thread or no memory to spare: the rest here
        // index still names the task whose thread failed to start, so none is skipped or run
        // twice.
        for (; index < count; ++index) {
            run(index);
        }
    }
    if (count > 0) {
        run(0);
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
    // With several failures the one of the lowest index is raised.
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

ThreadPool& ThreadPool::Shared() {
    // hardware_concurrency may return 0 when the number is unknown.
    static ThreadPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    return pool;
}

// Call with mutex_ held: next_ is shared by the workers and the caller.
bool ThreadPool::TakeTask(int& task) {
    if (next_ >= count_) {
        return false;
    }
    task = next_++;
    return true;
}

// Runs one task with the lock released; counts it done whatever happens.
void ThreadPool::RunTask(const std::function<void(int)>& task, int index,
                         std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::exception_ptr failure;
    try {
        task(index);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    // The first failure to be recorded is kept, later ones are dropped.
    if (failure && !failure_) {
        failure_ = failure;
    }
    if (--unfinished_ == 0) {
        done_.notify_all();
    }
}

void ThreadPool::Run(int count, const std::function<void(int)>& task) {
    if (count <= 0) {
        return;
    }
    std::unique_lock caller(caller_, std::try_to_lock);
    if (!caller.owns_lock() || workers_.empty() || count == 1) {
        for (int i = 0; i < count; ++i) {
            task(i);
        }
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        unfinished_ = count;
        // Tells a worker that this batch is new, even if its task has the same address as the
        // last.
        ++generation_;
    }
    wake_.notify_all();
    // The caller works too, then waits for the tasks others took.
    std::unique_lock lock(mutex_);
    int mine = 0;
    while (TakeTask(mine)) {
        RunTask(task, mine, lock);
    }
    done_.wait(lock, [this] { return unfinished_ == 0; });
    // A worker that wakes only now finds no task and sleeps on, instead of using a pointer to a
    // function that may be gone.
    task_ = nullptr;
    if (failure_) {
        // Emptied as it is raised, so the next batch starts without a failure.
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void ThreadPool::Work() {
    std::size_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && task_ != nullptr); });
        if (stopping_) {
            return;
        }
        seen = generation_;
        int task = 0;
        while (TakeTask(task)) {
            // task_ stays valid here: the index just taken is unfinished, so Run cannot return
            // yet.
            RunTask(*task_, task, lock);
        }
    }
}

} // namespace dravolin
