#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dravolin {

class ThreadPool;

// Passes over a picture's labels (one region number per pixel, rows of `width`), in strips of
// rows on the pool; each gives the same result on any number of threads.

// The labels (each below `count`) in the order of their first pixels, each once.
std::vector<int32_t> FirstPixelOrder(std::span<const int32_t> labels, int32_t count, int32_t width,
                                     ThreadPool* pool);

// Each pixel's label becomes `table[label]` (`from` and `to` may be the same labels).
void Relabel(std::span<const int32_t> from, std::span<int32_t> to, const std::vector<int32_t>& table, int32_t width,
             ThreadPool* pool);

// Numbers the labels (each below `count`) 0, 1, 2 … by their first pixel; gives each old
// label's number (−1 for a label no pixel has).
std::vector<int32_t> RenumberByFirstPixel(std::span<int32_t> labels, int32_t count, int32_t width, ThreadPool* pool);

} // namespace dravolin
