#include "regions/RegionGraph.h"

#include "regions/LabelImage.h"
#include "segment/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <queue>

namespace dravolin {

// What rows give the graph: the touching pairs found along them (a row against the row above
// too) and each region's pixel count and colour sums over them.
struct GraphScan {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<std::array<int64_t, 4>> sums; // by region: linear red, green, blue; count

    // Room for the regions and the pairs that `rows` rows of `width` pixels are likely to give.
    void Expect(int32_t rows, int32_t width, int32_t regions) {
        sums.assign(static_cast<std::size_t>(regions), {});
        // A border gives a pair or two where it turns; most pixels are inside.
        pairs = {};
        pairs.reserve(static_cast<std::size_t>(rows) * width / 8);
    }

    // Row y; a row's colours are summed a run of one region at a time.
    template <class Groups>
    void ScanRow(const RichPixel* pixels, Groups groups, int32_t width, int32_t y) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * width;
        const RichPixel* row = pixels + rowStart;
        int32_t run = groups[rowStart];
        std::array<int64_t, 4> sum{};
        for (int32_t x = 0; x < width; ++x) {
            const RichPixel& pixel = row[x];
            const int32_t group = groups[rowStart + x];
            if (group != run) {
                Add(run, sum);
                Pair(run, group);
                run = group;
                sum = {};
            }
            sum[0] += kLinearLightUnits[pixel.red];
            sum[1] += kLinearLightUnits[pixel.green];
            sum[2] += kLinearLightUnits[pixel.blue];
            ++sum[3];
            if (y > 0 && groups[rowStart + x - width] != group) {
                Pair(groups[rowStart + x - width], group);
            }
        }
        Add(run, sum);
    }

  private:
    void Add(int32_t region, const std::array<int64_t, 4>& sum) {
        const auto r = static_cast<std::size_t>(region);
        if (r >= sums.size()) { // labels still being made
            sums.resize(std::max(r + 1, 2 * sums.size()), {});
        }
        for (int c = 0; c < 4; ++c) {
            sums[r][c] += sum[c];
        }
    }
    void Pair(int32_t a, int32_t b) {
        const std::pair<int32_t, int32_t> ordered{std::min(a, b), std::max(a, b)};
        if (pairs.empty() || pairs.back() != ordered) {
            pairs.push_back(ordered);
        }
    }
};

namespace {

// Each pair of touching regions once: the pairs found along the rows (by the scans, in order)
// are bucketed by their smaller region (a counting sort), and a mark per region drops the
// repeats within a bucket. Sums are whole numbers: the graph is the same for any number of scans.
RegionGraph GraphOfScans(std::span<GraphScan> scans, int32_t count, ThreadPool* pool) {
    RegionGraph graph(count);
    // Each region's sums and colour, a range of regions to each task.
    const int parts = pool != nullptr ? pool->Threads() : 1;
    RunTasks(pool, parts, [&](int part) {
        const auto first = static_cast<int32_t>(int64_t{count} * part / parts);
        const auto end = static_cast<int32_t>(int64_t{count} * (part + 1) / parts);
        for (int32_t r = first; r < end; ++r) {
            for (const GraphScan& scan : scans) {
                const auto& sum = scan.sums[static_cast<std::size_t>(r)];
                graph.AddPixels(r, sum[3], {sum[0], sum[1], sum[2]});
            }
        }
        graph.FinishColours(first, end);
    });
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (GraphScan& scan : scans) {
        if (pairs.empty()) {
            pairs = std::move(scan.pairs);
        } else {
            pairs.insert(pairs.end(), scan.pairs.begin(), scan.pairs.end());
        }
        scan = {};
    }
    std::vector<int32_t> start(static_cast<std::size_t>(count) + 1, 0);
    for (const auto& [a, b] : pairs) {
        ++start[static_cast<std::size_t>(a) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int32_t> bucket(pairs.size());
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (const auto& [a, b] : pairs) {
        bucket[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
    }
    graph.Reserve(bucket.size());
    pairs = {};
    std::vector<int32_t> seenBy(static_cast<std::size_t>(count), -1);
    for (int32_t a = 0; a < count; ++a) {
        for (int32_t i = start[static_cast<std::size_t>(a)]; i < start[static_cast<std::size_t>(a) + 1]; ++i) {
            const int32_t b = bucket[static_cast<std::size_t>(i)];
            if (seenBy[static_cast<std::size_t>(b)] != a) {
                seenBy[static_cast<std::size_t>(b)] = a;
                graph.AddEdge(a, b);
            }
        }
    }
    return graph;
}

// The graph of the regions `groups` gives the pixels, strips of rows scanned side by side.
template <class Groups>
RegionGraph BuildGraphOf(std::span<const RichPixel> pixels, Groups groups, int32_t width, int32_t height,
                         int32_t count, ThreadPool* pool) {
    const RowStrips strips(0, height, pool);
    std::vector<GraphScan> scans(static_cast<std::size_t>(strips.Count()));
    RunTasks(pool, strips.Count(), [&](int strip) {
        GraphScan& scan = scans[static_cast<std::size_t>(strip)];
        scan.Expect(strips.End(strip) - strips.First(strip), width, count);
        for (int32_t y = strips.First(strip); y < strips.End(strip); ++y) {
            scan.ScanRow(pixels.data(), groups, width, y);
        }
    });
    return GraphOfScans(scans, count, pool);
}

} // namespace

RegionGraph BuildGraph(std::span<const RichPixel> pixels, int32_t width, int32_t height, int32_t count,
                       ThreadPool* pool) {
    return BuildGraphOf(pixels, OwnGroups{pixels.data()}, width, height, count, pool);
}

RegionGraph BuildGraph(std::span<const RichPixel> pixels, std::span<const int32_t> labels, int32_t width,
                       int32_t height, int32_t count, ThreadPool* pool) {
    return BuildGraphOf(pixels, GivenLabels{labels.data()}, width, height, count, pool);
}

RowByRowGraph::RowByRowGraph(int32_t width, int32_t height)
    : scan_(std::make_unique<GraphScan>()), width_(width) {
    scan_->Expect(height, width, 0);
}

RowByRowGraph::~RowByRowGraph() = default;

void RowByRowGraph::ScanRow(std::span<const RichPixel> pixels, const int32_t* labels, int32_t y) {
    scan_->ScanRow(pixels.data(), GivenLabels{labels}, width_, y);
}

RegionGraph RowByRowGraph::Graph(std::span<const int32_t> numberOf, int32_t count, ThreadPool* pool) {
    GraphScan numbered;
    numbered.sums.assign(static_cast<std::size_t>(count), {});
    // The sums grew ahead of the labels: those past the last are empty.
    for (std::size_t label = 0; label < std::min(scan_->sums.size(), numberOf.size()); ++label) {
        auto& sum = numbered.sums[static_cast<std::size_t>(numberOf[label])];
        for (int c = 0; c < 4; ++c) {
            sum[c] += scan_->sums[label][c];
        }
    }
    // Pairs of one region go; the others keep their order, so each keeps where it was first found.
    numbered.pairs = std::move(scan_->pairs);
    std::size_t kept = 0;
    for (const auto& [a, b] : numbered.pairs) {
        const int32_t na = numberOf[static_cast<std::size_t>(a)], nb = numberOf[static_cast<std::size_t>(b)];
        if (na != nb) {
            numbered.pairs[kept++] = {std::min(na, nb), std::max(na, nb)};
        }
    }
    numbered.pairs.resize(kept);
    *scan_ = {};
    return GraphOfScans(std::span(&numbered, 1), count, pool);
}

int32_t MergeSmall(RegionGraph& graph, std::vector<int32_t> roots, int64_t smallest, int32_t regions) {
    using Entry = std::pair<int64_t, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (const int32_t r : roots) {
        queue.push({graph.Size(r), r});
    }
    const bool once = smallest <= 1;
    while (!queue.empty() && regions > 1) {
        const auto [size, r] = queue.top();
        queue.pop();
        if (graph.Find(r) != r || graph.Size(r) != size || (!once && size >= smallest)) {
            continue; // merged already, or queued again with its new size
        }
        const int32_t neighbour = graph.CheapestNeighbour(r);
        if (neighbour < 0) {
            continue;
        }
        const int32_t merged = graph.Merge(r, neighbour);
        --regions;
        if (!once && graph.Size(merged) < smallest) {
            queue.push({graph.Size(merged), merged});
        }
    }
    return regions;
}

std::vector<int32_t> RootsSmallerThan(RegionGraph& graph, int32_t count, int64_t smallest) {
    std::vector<int32_t> small;
    for (int32_t r = 0; r < count; ++r) {
        if (graph.Find(r) == r && graph.Size(r) < smallest) {
            small.push_back(r);
        }
    }
    return small;
}

} // namespace dravolin
