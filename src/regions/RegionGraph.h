#pragma once

#include "regions/Cielab.h"
#include "segment/RichPixel.h"

#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

namespace dravolin {

class ThreadPool;

// Regions [first, end) that merge only among themselves, on a thread of their own.
struct Zone {
    int32_t first = 0, end = std::numeric_limits<int32_t>::max();
    bool Holds(int32_t region) const { return region >= first && region < end; }
};

// Regions as they merge: union–find over them, each root with its size, colour sums
// and the list of its edges (a linked list of edge ends, so two lists join in constant time).
class RegionGraph {
  public:
    explicit RegionGraph(int32_t count)
        : parent_(static_cast<std::size_t>(count)), size_(parent_.size(), 0), sums_(parent_.size()),
          lab_(parent_.size()), head_(parent_.size(), -1), tail_(parent_.size(), -1),
          family_(parent_.size()) {
        std::iota(parent_.begin(), parent_.end(), 0);
        std::iota(family_.begin(), family_.end(), 0);
    }

    // Regions of one family are the pieces of a region split at a neck: merged again they would
    // be split again, so they merge only when nothing else is next to them.
    void SetFamilies(std::vector<int32_t> families) { family_ = std::move(families); }
    int32_t FamilyOf(int32_t root) const { return family_[static_cast<std::size_t>(root)]; }
    bool SameFamily(int32_t a, int32_t b) const { return FamilyOf(a) == FamilyOf(b); }

    // Adds `count` pixels whose linear light sums to `sums` (in LinearLightUnits).
    void AddPixels(int32_t region, int64_t count, const std::array<int64_t, 3>& sums) {
        size_[region] += count;
        for (int c = 0; c < 3; ++c) {
            sums_[region][c] += sums[c];
        }
    }
    // The colours of regions [first, end) from their sums, once all their pixels are added.
    void FinishColours(int32_t first, int32_t end) {
        for (int32_t r = first; r < end; ++r) {
            UpdateLab(r);
        }
    }
    void Reserve(std::size_t edges) {
        other_.reserve(2 * edges);
        next_.reserve(2 * edges);
    }
    void AddEdge(int32_t a, int32_t b) {
        Append(a, b);
        Append(b, a);
    }

    // Every edge once, as added: (a, b) with its two ends side by side.
    template <class Visit>
    void ForEachEdge(Visit visit) const {
        for (std::size_t e = 0; e + 1 < other_.size(); e += 2) {
            visit(other_[e + 1], other_[e]);
        }
    }
    // Every two touching roots once, as (a, b) with a < b, in the order of a; each root's list
    // is cut down to one end for each neighbour as it goes.
    template <class Visit>
    void ForEachRootPair(Visit visit) {
        std::vector<int32_t> seenBy(parent_.size(), -1);
        for (int32_t root = 0; root < Count(); ++root) {
            if (Find(root) != root) {
                continue;
            }
            int32_t previous = -1;
            for (int32_t e = head_[root]; e >= 0; e = next_[e]) {
                const int32_t other = Find(other_[e]);
                if (other == root || seenBy[other] == root) {
                    Unlink(root, previous, e);
                    continue;
                }
                seenBy[other] = root;
                other_[e] = other;
                if (root < other) {
                    visit(root, other);
                }
                previous = e;
            }
        }
    }
    std::size_t EdgeCount() const { return other_.size() / 2; }
    int32_t Count() const { return static_cast<int32_t>(parent_.size()); }

    int32_t Find(int32_t r) {
        while (parent_[r] != r) {
            parent_[r] = parent_[parent_[r]];
            r = parent_[r];
        }
        return r;
    }
    int64_t Size(int32_t root) const { return size_[root]; }
    const Lab& Colour(int32_t root) const { return lab_[root]; }

    // Ward's cost of merging two roots: what the merged region's squared error grows by.
    double Cost(int32_t a, int32_t b) const {
        const double d = SquaredDistance(lab_[a], lab_[b]);
        const double na = static_cast<double>(size_[a]), nb = static_cast<double>(size_[b]);
        return na * nb / (na + nb) * d;
    }

    // Merges two roots; gives the root of the whole.
    int32_t Merge(int32_t a, int32_t b) {
        if (size_[a] < size_[b]) {
            std::swap(a, b);
        }
        parent_[b] = a;
        size_[a] += size_[b];
        for (int c = 0; c < 3; ++c) {
            sums_[a][c] += sums_[b][c];
        }
        UpdateLab(a);
        if (head_[b] >= 0) {
            if (head_[a] < 0) {
                head_[a] = head_[b];
            } else {
                next_[tail_[a]] = head_[b];
            }
            tail_[a] = tail_[b];
        }
        return a;
    }

    // The root's cheapest neighbour outside its family (or in it, when there is no other), or
    // −1; drops the ends that lead back into the root. For a root of a zone, kLeadsOut when one
    // leads out of it (to a region that is not looked at, so that another thread may merge it).
    static constexpr int32_t kLeadsOut = -2;
    int32_t CheapestNeighbour(int32_t root, const Zone& zone = {}) {
        int32_t best = -1;
        std::pair<bool, double> bestCost{};
        int32_t previous = -1;
        for (int32_t e = head_[root]; e >= 0; e = next_[e]) {
            if (!zone.Holds(other_[e])) {
                return kLeadsOut;
            }
            const int32_t other = Find(other_[e]);
            if (other == root) {
                Unlink(root, previous, e);
                continue;
            }
            other_[e] = other;
            const std::pair<bool, double> cost{SameFamily(root, other), Cost(root, other)};
            if (best < 0 || cost < bestCost) {
                best = other;
                bestCost = cost;
            }
            previous = e;
        }
        return best;
    }

  private:
    void UpdateLab(int32_t r) { lab_[r] = LabOfLightSums(sums_[r], size_[r]); }
    void Append(int32_t from, int32_t to) {
        const auto e = static_cast<int32_t>(other_.size());
        other_.push_back(to);
        next_.push_back(-1);
        if (head_[from] < 0) {
            head_[from] = e;
        } else {
            next_[tail_[from]] = e;
        }
        tail_[from] = e;
    }
    void Unlink(int32_t root, int32_t previous, int32_t e) {
        if (previous < 0) {
            head_[root] = next_[e];
        } else {
            next_[previous] = next_[e];
        }
        if (tail_[root] == e) {
            tail_[root] = previous;
        }
    }

    std::vector<int32_t> parent_;
    std::vector<int64_t> size_;
    std::vector<std::array<int64_t, 3>> sums_; // linear red, green, blue in LinearLightUnits
    std::vector<Lab> lab_;
    std::vector<int32_t> head_, tail_;
    std::vector<int32_t> other_, next_; // edge ends
    std::vector<int32_t> family_;       // by root
};

// The graph of the records' groups (0 … count − 1): each group's size and colour, and an edge
// between every two that touch side by side. With a pool, the rows are scanned in strips; the
// graph is the same for any number of threads.
RegionGraph BuildGraph(std::span<const RichPixel> pixels, int32_t width, int32_t height, int32_t count,
                       ThreadPool* pool);
// The same with the groups read from `labels` (by pixel) rather than the records.
RegionGraph BuildGraph(std::span<const RichPixel> pixels, std::span<const int32_t> labels, int32_t width,
                       int32_t height, int32_t count, ThreadPool* pool);

// Each region of `roots` merges into its cheapest neighbour, the smallest first,
// until it reaches `smallest` pixels (1: one merge each). Within a zone, a root with a neighbour
// outside it is added to `leadingOut` instead. Gives the regions left of `regions`.
int32_t MergeSmall(RegionGraph& graph, std::vector<int32_t> roots, int64_t smallest, int32_t regions,
                   const Zone& zone = {}, std::vector<int32_t>* leadingOut = nullptr);

// The bands of rows a picture of `height` rows is cut into where work on its regions runs side
// by side: one for each 2048 rows begun. They depend on the height alone, so the results are the
// same on any number of cores.
int32_t BandCount(int32_t height);

// MergeSmall for regions numbered by their first pixel, whose equal ranges of numbers are then
// bands of rows: the `roots` (in ascending order) of each of `zones` ranges merge side by side,
// each within its range; the few with a neighbour in another range merge after them, on one
// thread. Gives the regions left of `regions`.
int32_t MergeSmallInZones(RegionGraph& graph, const std::vector<int32_t>& roots, int64_t smallest, int32_t regions,
                          int32_t zones, ThreadPool* pool);

// Numbers the roots of `nodes`, taken in their order, 0, 1, 2 … as they are first met: gives
// each node's number (by its place in `nodes`), and `rootOf` each number's root (`nodes` may be
// `rootOf` itself).
std::vector<int32_t> NumberRoots(RegionGraph& graph, std::span<const int32_t> nodes, std::vector<int32_t>& rootOf);

// Renumbers after more merges, in place: `labels` (rows of `width`) hold numbers that stood for
// the roots `rootOf`; numbered in that order, each root is numbered by its first label. Labels
// numbered by first pixel, each with pixels, stay so (a root's first pixel is that of its first
// label): no pass over the pixels orders them. Gives the count.
int32_t RenumberMerged(std::span<int32_t> labels, RegionGraph& graph, int32_t width, std::vector<int32_t>& rootOf,
                       ThreadPool* pool);

// The roots (of regions 0 … count − 1) smaller than `smallest` pixels.
std::vector<int32_t> RootsSmallerThan(RegionGraph& graph, int32_t count, int64_t smallest);

} // namespace dravolin
