#include "regions/RegionGraph.h"

#include "regions/LabelImage.h"
#include "segment/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace dravolin {
namespace {

// What one strip of rows gives the graph: the touching pairs found along its rows (the first
// row against the row above too) and each region's pixel count and colour sums over it.
struct StripScan {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<std::array<int64_t, 4>> sums; // by region: linear red, green, blue; count

    // A row's colours are summed a run of one region at a time.
    template <class Groups>
    void ScanRows(const RichPixel* pixels, Groups groups, int32_t width, int32_t first, int32_t end, int32_t count) {
        sums.assign(static_cast<std::size_t>(count), {});
        // A row crossing n regions gives about 2n pairs, and crosses about √count of them
        // (bounded by its pixels / 8): room reserved for more would be memory mapped for nothing.
        const auto crossed = static_cast<std::size_t>(std::sqrt(static_cast<double>(count))) + 1;
        pairs = {};
        pairs.reserve(static_cast<std::size_t>(end - first) * std::min<std::size_t>(2 * crossed, width / 8));
        for (int32_t y = first; y < end; ++y) {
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
    }

  private:
    void Add(int32_t region, const std::array<int64_t, 4>& sum) {
        for (int c = 0; c < 4; ++c) {
            sums[static_cast<std::size_t>(region)][c] += sum[c];
        }
    }
    void Pair(int32_t a, int32_t b) {
        const std::pair<int32_t, int32_t> ordered{std::min(a, b), std::max(a, b)};
        if (pairs.empty() || pairs.back() != ordered) {
            pairs.push_back(ordered);
        }
    }
};

// Each pair of touching fine regions once: the pairs found along the rows (in strips, on the
// pool) are bucketed by their smaller region (a counting sort), and a mark per region drops the
// repeats within a bucket. Sums are whole numbers: the graph is the same for any number of strips.
template <class Groups>
RegionGraph BuildGraphOf(std::span<const RichPixel> pixels, Groups groups, int32_t width, int32_t height,
                         int32_t count, ThreadPool* pool) {
    RegionGraph graph(count);
    const RowStrips strips(0, height, pool);
    std::vector<StripScan> scans(static_cast<std::size_t>(strips.Count()));
    RunTasks(pool, strips.Count(), [&](int strip) {
        scans[static_cast<std::size_t>(strip)].ScanRows(pixels.data(), groups, width, strips.First(strip),
                                                        strips.End(strip), count);
    });
    // Each region's sums and colour, a range of regions to each task.
    const int parts = pool != nullptr ? pool->Threads() : 1;
    RunTasks(pool, parts, [&](int part) {
        const auto first = static_cast<int32_t>(int64_t{count} * part / parts);
        const auto end = static_cast<int32_t>(int64_t{count} * (part + 1) / parts);
        for (int32_t r = first; r < end; ++r) {
            for (const StripScan& strip : scans) {
                const auto& sum = strip.sums[static_cast<std::size_t>(r)];
                graph.AddPixels(r, sum[3], {sum[0], sum[1], sum[2]});
            }
        }
        graph.FinishColours(first, end);
    });
    // Bucketed straight from the strips' lists, which are not joined into one first: at the
    // sheet's size, memory the process has not had yet costs more than the sorting.
    std::vector<int32_t> start(static_cast<std::size_t>(count) + 1, 0);
    std::size_t pairs = 0;
    for (const StripScan& strip : scans) {
        for (const auto& [a, b] : strip.pairs) {
            ++start[static_cast<std::size_t>(a) + 1];
        }
        pairs += strip.pairs.size();
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int32_t> bucket(pairs);
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (StripScan& strip : scans) {
        for (const auto& [a, b] : strip.pairs) {
            bucket[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
        }
        strip = {};
    }
    // The repeats dropped in place, each bucket keeping the order its regions came in; then the
    // graph gets room for exactly the edges left.
    std::vector<int32_t> seenBy(static_cast<std::size_t>(count), -1);
    int32_t kept = 0;
    for (int32_t a = 0; a < count; ++a) {
        const int32_t begin = start[static_cast<std::size_t>(a)], end = start[static_cast<std::size_t>(a) + 1];
        start[static_cast<std::size_t>(a)] = kept;
        for (int32_t i = begin; i < end; ++i) {
            const int32_t b = bucket[static_cast<std::size_t>(i)];
            if (seenBy[static_cast<std::size_t>(b)] != a) {
                seenBy[static_cast<std::size_t>(b)] = a;
                bucket[static_cast<std::size_t>(kept++)] = b;
            }
        }
    }
    start[static_cast<std::size_t>(count)] = kept;
    graph.Reserve(static_cast<std::size_t>(kept));
    for (int32_t a = 0; a < count; ++a) {
        for (int32_t i = start[static_cast<std::size_t>(a)]; i < start[static_cast<std::size_t>(a) + 1]; ++i) {
            graph.AddEdge(a, bucket[static_cast<std::size_t>(i)]);
        }
    }
    return graph;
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

int32_t MergeSmall(RegionGraph& graph, std::vector<int32_t> roots, int64_t smallest, int32_t regions,
                   const Zone& zone, std::vector<int32_t>* leadingOut) {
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
        const int32_t neighbour = graph.CheapestNeighbour(r, zone);
        if (neighbour == RegionGraph::kLeadsOut && leadingOut != nullptr) {
            leadingOut->push_back(r);
        }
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

int32_t BandCount(int32_t height) {
    constexpr int32_t kBandRows = 2048;
    return std::max(1, (height + kBandRows - 1) / kBandRows);
}

int32_t MergeSmallInZones(RegionGraph& graph, const std::vector<int32_t>& roots, int64_t smallest, int32_t regions,
                          int32_t zones, ThreadPool* pool) {
    std::vector<std::vector<int32_t>> leadingOut(static_cast<std::size_t>(zones));
    std::vector<int32_t> merged(static_cast<std::size_t>(zones), 0);
    RunTasks(pool, zones, [&](int z) {
        const Zone zone{static_cast<int32_t>(int64_t{graph.Count()} * z / zones),
                        static_cast<int32_t>(int64_t{graph.Count()} * (z + 1) / zones)};
        std::vector<int32_t> own(std::lower_bound(roots.begin(), roots.end(), zone.first),
                                 std::lower_bound(roots.begin(), roots.end(), zone.end));
        merged[static_cast<std::size_t>(z)] =
            regions - MergeSmall(graph, std::move(own), smallest, regions, zone, &leadingOut[static_cast<std::size_t>(z)]);
    });
    std::vector<int32_t> left;
    for (const std::vector<int32_t>& zone : leadingOut) {
        left.insert(left.end(), zone.begin(), zone.end());
    }
    return MergeSmall(graph, std::move(left), smallest, regions - std::accumulate(merged.begin(), merged.end(), 0));
}

std::vector<int32_t> NumberRoots(RegionGraph& graph, std::span<const int32_t> nodes, std::vector<int32_t>& rootOf) {
    std::vector<int32_t> number(static_cast<std::size_t>(graph.Count()), -1); // by root
    std::vector<int32_t> numbers(nodes.size());
    std::vector<int32_t> roots;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const int32_t root = graph.Find(nodes[i]);
        int32_t& n = number[static_cast<std::size_t>(root)];
        if (n < 0) {
            n = static_cast<int32_t>(roots.size());
            roots.push_back(root);
        }
        numbers[i] = n;
    }
    rootOf = std::move(roots);
    return numbers;
}

int32_t RenumberMerged(std::span<int32_t> labels, RegionGraph& graph, int32_t width, std::vector<int32_t>& rootOf,
                       ThreadPool* pool) {
    Relabel(labels, labels, NumberRoots(graph, rootOf, rootOf), width, pool);
    return static_cast<int32_t>(rootOf.size());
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
