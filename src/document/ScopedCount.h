#pragma once

namespace dravolin {

// Counts one more for as long as it lives: how many handlers, or changes, are on the stack.
class ScopedCount {
  public:
    explicit ScopedCount(int& count) : count_(++count) {}
    ~ScopedCount() { --count_; }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

  private:
    int& count_;
};

} // namespace dravolin
