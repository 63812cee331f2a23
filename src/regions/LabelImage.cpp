#include "regions/LabelImage.h"

#include "segment/ThreadPool.h"

namespace dravolin {
namespace {

RowStrips StripsOf(std::span<const int32_t> labels, int32_t width, ThreadPool* pool) {
    return {0, static_cast<int32_t>(width > 0 ? labels.size() / static_cast<std::size_t>(width) : 0), pool};
}

// Runs `pass(strip, begin, end)` over the pixels [begin, end) of each strip.
template <class Pass>
void ForEachStrip(const RowStrips& strips, int32_t width, ThreadPool* pool, const Pass& pass) {
    RunTasks(pool, strips.Count(), [&](int strip) {
        pass(strip, static_cast<std::size_t>(strips.First(strip)) * width,
             static_cast<std::size_t>(strips.End(strip)) * width);
    });
}

} // namespace

// Each strip lists the labels it meets first, in order; the lists, joined in the strips' order,
// keep each label's first appearance.
std::vector<int32_t> FirstPixelOrder(std::span<const int32_t> labels, int32_t count, int32_t width,
                                     ThreadPool* pool) {
    const RowStrips strips = StripsOf(labels, width, pool);
    std::vector<std::vector<int32_t>> met(static_cast<std::size_t>(strips.Count()));
    ForEachStrip(strips, width, pool, [&](int strip, std::size_t begin, std::size_t end) {
        std::vector<int32_t>& order = met[static_cast<std::size_t>(strip)];
        std::vector<bool> seen(static_cast<std::size_t>(count), false);
        int32_t previous = -1;
        for (std::size_t p = begin; p < end; ++p) {
            const int32_t label = labels[p];
            if (label != previous) { // most pixels are their left neighbour's label
                previous = label;
                if (!seen[static_cast<std::size_t>(label)]) {
                    seen[static_cast<std::size_t>(label)] = true;
                    order.push_back(label);
                }
            }
        }
    });
    std::vector<int32_t> order;
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (const std::vector<int32_t>& strip : met) {
        for (const int32_t label : strip) {
            if (!seen[static_cast<std::size_t>(label)]) {
                seen[static_cast<std::size_t>(label)] = true;
                order.push_back(label);
            }
        }
    }
    return order;
}

void Relabel(std::span<const int32_t> from, std::span<int32_t> to, const std::vector<int32_t>& table, int32_t width,
             ThreadPool* pool) {
    ForEachStrip(StripsOf(from, width, pool), width, pool, [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            to[p] = table[static_cast<std::size_t>(from[p])];
        }
    });
}

std::vector<int32_t> RenumberByFirstPixel(std::span<int32_t> labels, int32_t count, int32_t width, ThreadPool* pool) {
    std::vector<int32_t> number(static_cast<std::size_t>(count), -1);
    int32_t numbered = 0;
    for (const int32_t label : FirstPixelOrder(labels, count, width, pool)) {
        number[static_cast<std::size_t>(label)] = numbered++;
    }
    Relabel(labels, labels, number, width, pool);
    return number;
}

} // namespace dravolin
