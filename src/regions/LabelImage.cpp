#include "regions/LabelImage.h"

#include "segment/ThreadPool.h"
#include "segment/VectorClones.h"

#include <algorithm>
#include <cstring>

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

// Marks the inner pixels of `row` in `inner` (their region on the left and on the three
// above), from the second pixel to the one before last; without a branch, so that it vectorises.
DRAVOLIN_VECTOR_CLONES
void MarkInner(const int32_t* row, int32_t width, uint8_t* inner) {
    const int32_t* up = row - width;
    for (int32_t x = 1; x + 1 < width; ++x) {
        const int32_t g = row[x];
        inner[x] = static_cast<uint8_t>(static_cast<int>(g == row[x - 1]) & static_cast<int>(g == up[x - 1]) &
                                        static_cast<int>(g == up[x]) & static_cast<int>(g == up[x + 1]));
    }
}

// The inner pixels of `row` (marked in `inner`, the row's first and last never) as maximal runs,
// each with its region for an id: two inner pixels side by side are of one region.
void AddRunsOfRow(const int32_t* row, int32_t width, int32_t y, std::vector<uint8_t>& inner,
                  std::vector<InteriorAreas::Run>& runs) {
    if (width < 3) {
        return;
    }
    MarkInner(row, width, inner.data());
    const uint8_t* const first = inner.data();
    const uint8_t* const last = first + width - 1;
    for (const uint8_t* start = first + 1; start < last; ++start) {
        start = static_cast<const uint8_t*>(std::memchr(start, 1, static_cast<std::size_t>(last - start)));
        if (start == nullptr) {
            break;
        }
        const auto* end = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<std::size_t>(last + 1 - start)));
        const auto x = static_cast<int32_t>(start - first);
        runs.push_back({y, x, static_cast<int32_t>(end - first), row[x]});
        start = end; // not inner: the search goes on after it
    }
}

} // namespace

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
    bool same = true; // numbered so already: nothing to write
    for (const int32_t label : FirstPixelOrder(labels, count, width, pool)) {
        same = same && label == numbered;
        number[static_cast<std::size_t>(label)] = numbered++;
    }
    if (!same) {
        Relabel(labels, labels, number, width, pool);
    }
    return number;
}


// Each strip's runs are found, numbered and joined row to row on its own thread (a run joins
// only runs of its own strip then, so the trees stay inside it), then each strip's first row to
// the row above it. Two joined areas keep the smaller id, so each area's id is its first run,
// whatever the order of the joins.
InteriorAreas::InteriorAreas(std::span<const int32_t> labels, int32_t width, int32_t height, ThreadPool* pool) {
    const RowStrips strips(1, std::max(height - 1, 1), pool);
    const auto count = static_cast<std::size_t>(strips.Count());
    std::vector<std::vector<Run>> found(count);
    RunTasks(pool, strips.Count(), [&](int strip) {
        std::vector<uint8_t> inner(static_cast<std::size_t>(width), 0);
        for (int32_t y = strips.First(strip); y < strips.End(strip); ++y) {
            AddRunsOfRow(labels.data() + static_cast<std::size_t>(y) * width, width, y, inner,
                         found[static_cast<std::size_t>(strip)]);
        }
    });
    std::vector<std::size_t> first(count + 1, 0); // where each strip's runs start
    for (std::size_t strip = 0; strip < count; ++strip) {
        first[strip + 1] = first[strip] + found[strip].size();
    }
    runs_.resize(first[count]);
    parent_.resize(runs_.size());
    region_.resize(runs_.size());
    RunTasks(pool, strips.Count(), [&](int strip) {
        const auto s = static_cast<std::size_t>(strip);
        std::copy(found[s].begin(), found[s].end(), runs_.begin() + static_cast<std::ptrdiff_t>(first[s]));
        found[s] = {};
        NumberRuns(first[s], first[s + 1]);
        JoinRows(first[s], first[s + 1]);
    });
    for (std::size_t strip = 1; strip < count; ++strip) {
        const std::size_t here = first[strip];
        if (here == first[strip + 1] || here == 0) {
            continue;
        }
        std::size_t above = here - 1, next = here;
        while (above > 0 && runs_[above - 1].y == runs_[here - 1].y) {
            --above;
        }
        while (next < runs_.size() && runs_[next].y == runs_[here].y) {
            ++next;
        }
        if (runs_[above].y + 1 == runs_[here].y) {
            JoinToRowAbove(above, here, next);
        }
    }
    Finish();
}

void InteriorAreas::Refresh(std::span<const int32_t> labels, int32_t width, std::vector<int32_t> rows) {
    const auto height = static_cast<int32_t>(width > 0 ? labels.size() / static_cast<std::size_t>(width) : 0);
    std::vector<int32_t> changed;
    for (const int32_t y : rows) {
        for (const int32_t row : {y, y + 1}) {
            if (row >= 1 && row + 1 < height) {
                changed.push_back(row);
            }
        }
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // The runs by their region again, those of the rows changed found anew.
    std::vector<Run> runs;
    runs.reserve(runs_.size());
    std::vector<uint8_t> inner(static_cast<std::size_t>(width), 0);
    std::size_t next = 0;
    const auto keepUntil = [&](int32_t y) {
        for (; next < runs_.size() && runs_[next].y < y; ++next) {
            runs.push_back(runs_[next]);
            runs.back().id = region_[next];
        }
    };
    for (const int32_t y : changed) {
        keepUntil(y);
        while (next < runs_.size() && runs_[next].y == y) {
            ++next;
        }
        AddRunsOfRow(labels.data() + static_cast<std::size_t>(y) * width, width, y, inner, runs);
    }
    keepUntil(height);
    runs_ = std::move(runs);
    parent_.resize(runs_.size());
    region_.resize(runs_.size());
    NumberRuns(0, runs_.size());
    JoinRows(0, runs_.size());
    Finish();
}

// Runs [begin, end), each with its region for an id, become areas of their own.
void InteriorAreas::NumberRuns(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        region_[i] = runs_[i].id;
        runs_[i].id = parent_[i] = static_cast<int32_t>(i);
    }
}

// Parents are always earlier runs: in order, each takes its parent's root.
void InteriorAreas::Finish() {
    for (std::size_t i = 0; i < parent_.size(); ++i) {
        parent_[i] = parent_[static_cast<std::size_t>(parent_[i])];
    }
    size_.assign(parent_.size(), 0);
    for (Run& run : runs_) {
        run.id = parent_[static_cast<std::size_t>(run.id)];
        size_[static_cast<std::size_t>(run.id)] += run.end - run.start;
    }
}

// Joins each row of runs [begin, end) to the row above it, when that is among them too.
void InteriorAreas::JoinRows(std::size_t begin, std::size_t end) {
    std::size_t above = begin; // where the runs of the row above start
    for (std::size_t here = begin, next = begin; here < end; above = here, here = next) {
        while (next < end && runs_[next].y == runs_[here].y) {
            ++next;
        }
        if (above < here && runs_[above].y + 1 == runs_[here].y) {
            JoinToRowAbove(above, here, next);
        }
    }
}

std::vector<int32_t> InteriorAreas::CountPerRegion(int32_t regions) const {
    std::vector<int32_t> areas(static_cast<std::size_t>(regions), 0);
    for (std::size_t id = 0; id < parent_.size(); ++id) {
        if (IsArea(static_cast<int32_t>(id))) {
            ++areas[static_cast<std::size_t>(region_[id])];
        }
    }
    return areas;
}

int32_t InteriorAreas::Find(int32_t r) {
    while (parent_[static_cast<std::size_t>(r)] != r) {
        parent_[static_cast<std::size_t>(r)] = parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(r)])];
        r = parent_[static_cast<std::size_t>(r)];
    }
    return r;
}

// Runs of one region that touch across two rows are one area (two white pixels one above the
// other are always of one region: the lower one's upper neighbour is its own).
void InteriorAreas::JoinToRowAbove(std::size_t above, std::size_t here, std::size_t next) {
    std::size_t j = above;
    for (std::size_t i = here; i < next; ++i) {
        const Run& run = runs_[i];
        while (j < here && runs_[j].end <= run.start) {
            ++j;
        }
        for (std::size_t k = j; k < here && runs_[k].start < run.end; ++k) {
            const int32_t a = Find(run.id), b = Find(runs_[k].id);
            parent_[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
    }
}

} // namespace dravolin
