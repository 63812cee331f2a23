#include "regions/RegionSimplification.h"

#include "regions/Cielab.h"
#include "regions/LabelImage.h"
#include "regions/RegionGraph.h"
#include "regions/SmallPieces.h"
#include "segment/ThreadPool.h"
#include "segment/VectorClones.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <queue>
#include <tuple>
#include <vector>

namespace dravolin {

int32_t RegionCountForSensitivity(int32_t sensitivity) {
    return static_cast<int32_t>(std::lround(10 * std::exp2(sensitivity / 10.0)));
}

namespace {

constexpr int kInteriorPasses = 3;
constexpr int kFinalRounds = 4;
constexpr int64_t kSpeck = 16;       // pixels
constexpr int64_t kFineBudget = 64;  // pixels a fine region at least, on average
constexpr int32_t kFinePerRegion = 3; // fine regions (past the specks) for each region asked

// An allocator whose new elements are left as the memory gives them, for a buffer written in
// full before it is read (zeroing 96 MB of labels first takes 20 ms at 24 MP).
template <class T>
struct Unzeroed : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unzeroed<U>;
    };
    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
};

using Labels = std::vector<int32_t, Unzeroed<int32_t>>;

// Step 1's regions as they grow: colour sums and a union–find parent, by the order made.
// A pixel joins the region of its left or upper neighbour whose mean colour is nearest, when
// nearer than `threshold`, or starts a region; two such regions whose means come within a
// quarter of it become one. Measured against a region's mean rather than a neighbour, a soft
// gradient ends a region where its colour has moved on: regions cannot chain, and their borders
// follow the colours.
class FineGrowth {
  public:
    explicit FineGrowth(int32_t threshold) : threshold_(threshold) {}

    // Grows `rows` rows of `width` pixels from `pixels` into `labels`, the first row as if the
    // picture began there; the labels are this growth's regions, from its first one made here.
    void GrowRows(const RichPixel* pixels, int32_t width, int32_t rows, int32_t* labels) {
        for (int32_t y = 0; y < rows; ++y) {
            const RichPixel* row = pixels + static_cast<std::size_t>(y) * width;
            int32_t* out = labels + static_cast<std::size_t>(y) * width;
            const int32_t* above = y > 0 ? out - width : nullptr;
            int32_t left = -1; // the left neighbour's region, always a root
            for (int32_t x = 0; x < width; ++x) {
                const RichPixel& pixel = row[x];
                const int32_t up = above != nullptr ? Find(above[x]) : -1;
                const bool both = up >= 0 && up != left;
                int32_t best = -1;
                int64_t bestDistance = threshold_;
                if (left >= 0) {
                    Consider(pixel, left, both, best, bestDistance);
                }
                if (both) {
                    Consider(pixel, up, false, best, bestDistance);
                }
                if (best < 0) {
                    best = static_cast<int32_t>(regions_.size());
                    regions_.push_back({0, 0, 0, 0, best});
                }
                out[x] = best;
                Region& grown = regions_[static_cast<std::size_t>(best)];
                grown.red += pixel.red, grown.green += pixel.green, grown.blue += pixel.blue, ++grown.count;
                // `best` is a root, unless it just joined the other.
                const int32_t gone = left >= 0 && both ? JoinWhenNear(left, up) : -1;
                left = best == gone ? std::min(left, up) : best;
            }
        }
    }

    void Reserve(std::size_t regions) { regions_.reserve(regions); }
    int32_t Count() const { return static_cast<int32_t>(regions_.size()); }

    // Takes over `other`'s regions after its own, their numbers raised by Count().
    void Append(const FineGrowth& other) {
        const int32_t offset = Count();
        regions_.reserve(regions_.size() + other.regions_.size());
        for (Region region : other.regions_) {
            region.parent += offset;
            regions_.push_back(region);
        }
    }

    int32_t Find(int32_t r) {
        while (ParentOf(r) != r) {
            ParentOf(r) = ParentOf(ParentOf(r)); // halves the path
            r = ParentOf(r);
        }
        return r;
    }

    // Two roots whose means come within a quarter of the threshold become one, under the
    // earlier; gives the one that joined the other, or −1.
    int32_t JoinWhenNear(int32_t left, int32_t up) {
        const Region& a = regions_[static_cast<std::size_t>(left)];
        const Region& b = regions_[static_cast<std::size_t>(up)];
        const double na = static_cast<double>(a.count), nb = static_cast<double>(b.count);
        const double dr = a.red / na - b.red / nb, dg = a.green / na - b.green / nb, db = a.blue / na - b.blue / nb;
        if ((dr * dr + dg * dg + db * db) * 4 >= threshold_) {
            return -1;
        }
        const int32_t keep = std::min(left, up), gone = std::max(left, up);
        Region& kept = regions_[static_cast<std::size_t>(keep)];
        Region& joined = regions_[static_cast<std::size_t>(gone)];
        kept.red += joined.red, kept.green += joined.green, kept.blue += joined.blue, kept.count += joined.count;
        joined.parent = keep;
        return gone;
    }

  private:
    // A region's colour sums beside its parent, so that meeting a region reads one cache line.
    struct Region {
        int64_t red, green, blue;
        int32_t count, parent;
    };

    int32_t& ParentOf(int32_t r) { return regions_[static_cast<std::size_t>(r)].parent; }

    // Makes `r` the best region so far when the pixel is nearer its mean than `best`'s
    // (bestDistance, floored). Compared as num < bestDistance × n², the distance (num / n²) needs
    // working out only when another region is still to be compared.
    void Consider(const RichPixel& pixel, int32_t r, bool another, int32_t& best, int64_t& bestDistance) const {
        constexpr int64_t kExactColourSums = int64_t{1} << 22; // pixels: 3 × (255 n)² still fits 63 bits
        const Region& sum = regions_[static_cast<std::size_t>(r)];
        const int64_t n = sum.count;
        if (n > kExactColourSums) [[unlikely]] { // squared, the sums of so many pixels would pass 64 bits
            const auto m = static_cast<double>(n);
            const double dr = pixel.red - static_cast<double>(sum.red) / m, dg = pixel.green - static_cast<double>(sum.green) / m,
                         db = pixel.blue - static_cast<double>(sum.blue) / m;
            const auto d = static_cast<int64_t>(dr * dr + dg * dg + db * db);
            if (d < bestDistance) {
                best = r;
                bestDistance = d;
            }
            return;
        }
        const int64_t dr = pixel.red * n - sum.red, dg = pixel.green * n - sum.green, db = pixel.blue * n - sum.blue;
        const int64_t num = dr * dr + dg * dg + db * db;
        if (num < bestDistance * n * n) {
            best = r;
            bestDistance = another ? num / (n * n) : 0;
        }
    }

    int32_t threshold_;
    std::vector<Region> regions_;
};

// Step 1: the fine regions as labels (one a pixel, numbered by first pixel); gives the count.
// A tall picture grows in strips (BandCount) side by side, each as if the
// picture began at its first row; then, along each cut, two regions that meet become one when
// their means are as near as two regions meeting within a strip must be. The strips depend on
// the picture's height alone, so the regions are the same on any number of threads.
int32_t GrowFine(std::span<const RichPixel> pixels, int32_t width, int32_t height, int32_t threshold,
                 Labels& labels, ThreadPool* pool) {
    const int32_t stripCount = BandCount(height);
    const auto firstRow = [&](int32_t strip) { return static_cast<int32_t>(int64_t{height} * strip / stripCount); };
    labels.resize(pixels.size()); // not zeroed: every label is written
    std::vector<FineGrowth> strips(static_cast<std::size_t>(stripCount), FineGrowth(threshold));
    RunTasks(pool, stripCount, [&](int strip) {
        const int32_t first = firstRow(strip), rows = firstRow(strip + 1) - first;
        const std::size_t start = static_cast<std::size_t>(first) * width;
        FineGrowth& growth = strips[static_cast<std::size_t>(strip)];
        // Room for the regions a photograph starts (about one in 45 pixels; a noisy one grows
        // it): grown from nothing, the list would be copied into fresh memory at every doubling.
        growth.Reserve(static_cast<std::size_t>(rows) * width / (kFineBudget / 2));
        growth.GrowRows(pixels.data() + start, width, rows, labels.data() + start);
    });
    // One list of the strips' regions, each strip's numbers raised by the regions before it.
    FineGrowth& growth = strips.front();
    std::vector<int32_t> offsets(static_cast<std::size_t>(stripCount), 0);
    for (int32_t strip = 1; strip < stripCount; ++strip) {
        offsets[static_cast<std::size_t>(strip)] = growth.Count();
        growth.Append(strips[static_cast<std::size_t>(strip)]);
        strips[static_cast<std::size_t>(strip)] = FineGrowth(threshold);
        const std::size_t cut = static_cast<std::size_t>(firstRow(strip)) * width;
        const int32_t aboveOffset = offsets[static_cast<std::size_t>(strip - 1)];
        const int32_t belowOffset = offsets[static_cast<std::size_t>(strip)];
        for (int32_t x = 0; x < width; ++x) {
            const int32_t up = growth.Find(labels[cut - width + x] + aboveOffset);
            const int32_t down = growth.Find(labels[cut + x] + belowOffset);
            if (up != down) {
                growth.JoinWhenNear(down, up);
            }
        }
    }
    // Regions renumbered by their first pixel. Within a strip, labels are made in row order,
    // each at its first pixel, and the strips follow one another: so the labels stand in the
    // order of their first pixels already; a region's first pixel is that of the first of its
    // labels, so numbering their roots as the labels come numbers the regions in that order.
    std::vector<int32_t> number(static_cast<std::size_t>(growth.Count()), -1); // by root
    std::vector<int32_t> numberOfLabel(static_cast<std::size_t>(growth.Count()));
    int32_t count = 0;
    for (int32_t label = 0; label < growth.Count(); ++label) {
        int32_t& n = number[static_cast<std::size_t>(growth.Find(label))];
        if (n < 0) {
            n = count++;
        }
        numberOfLabel[static_cast<std::size_t>(label)] = n;
    }
    RunTasks(pool, stripCount, [&](int strip) {
        const int32_t* table = numberOfLabel.data() + offsets[static_cast<std::size_t>(strip)];
        const auto end = static_cast<std::size_t>(firstRow(strip + 1)) * width;
        for (auto p = static_cast<std::size_t>(firstRow(strip)) * width; p < end; ++p) {
            labels[p] = table[labels[p]];
        }
    });
    return count;
}

struct Candidate {
    double cost;
    int32_t a, b;
    bool operator>(const Candidate& other) const { return cost > other.cost; }
};

// 0, 1 … count − 1.
std::vector<int32_t> Numbers(int32_t count) {
    std::vector<int32_t> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

// Ward's merges in the order they were made.
using Merges = std::vector<std::pair<int32_t, int32_t>>;

// Step 2, Ward's order with lazy costs: each two touching regions are queued once, at their
// cost as they stand (the specks merged), and an edge whose cost grew since it was queued goes
// back. With `made`, each merge's two roots are added to it.
int32_t MergeToCount(RegionGraph& graph, int32_t regions, int32_t target, Merges* made = nullptr) {
    std::vector<Candidate> edges;
    edges.reserve(graph.EdgeCount());
    graph.ForEachRootPair([&](int32_t a, int32_t b) { edges.push_back({graph.Cost(a, b), a, b}); });
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> queue(std::greater<>{},
                                                                                   std::move(edges));
    while (regions > target && !queue.empty()) {
        const Candidate top = queue.top();
        queue.pop();
        const int32_t a = graph.Find(top.a);
        const int32_t b = graph.Find(top.b);
        if (a == b || graph.SameFamily(a, b)) {
            continue;
        }
        const double cost = graph.Cost(a, b);
        if (cost > top.cost * (1 + 1e-9) + 1e-9) {
            queue.push({cost, a, b});
            continue;
        }
        graph.Merge(a, b);
        if (made != nullptr) {
            made->push_back({a, b});
        }
        --regions;
    }
    return regions;
}

// The graph's nodes `nodes` (by pixel; `order` lists them by first pixel) as their roots'
// numbers, renumbered by first pixel, into `labels` (which may be `nodes`); `rootOf` gets each
// new number's root. Gives the count.
int32_t Renumber(std::span<int32_t> labels, RegionGraph& graph, std::span<const int32_t> nodes,
                 const std::vector<int32_t>& order, int32_t width, std::vector<int32_t>& rootOf, ThreadPool* pool) {
    // A root's first pixel is that of its first node.
    const std::vector<int32_t> numbers = NumberRoots(graph, order, rootOf);
    std::vector<int32_t> numberOfNode(static_cast<std::size_t>(graph.Count()), -1); // −1: a node no pixel has
    for (std::size_t i = 0; i < order.size(); ++i) {
        numberOfNode[static_cast<std::size_t>(order[i])] = numbers[i];
    }
    Relabel(nodes, labels, numberOfNode, width, pool);
    return static_cast<int32_t>(rootOf.size());
}

// Step 4 on the current regions: merges those without one white area of their own, a few
// passes; gives the count left, `labels` renumbered from the graph's `nodes` (which may be
// `labels` themselves; `order` lists them by first pixel). `last` keeps the white areas of the
// last pass when they are still those of the labels.
int32_t MergeUnpaintable(std::span<int32_t> labels, int32_t width, int32_t height, RegionGraph& graph,
                         std::span<const int32_t> nodes, const std::vector<int32_t>& order,
                         std::vector<int32_t>& rootOf, std::optional<InteriorAreas>& last, ThreadPool* pool) {
    int32_t count = Renumber(labels, graph, nodes, order, width, rootOf, pool);
    last.reset();
    for (int pass = 0; pass < kInteriorPasses && count > 1; ++pass) {
        const InteriorAreas& interiors = last.emplace(labels, width, height, pool);
        const std::vector<int32_t> areas = interiors.CountPerRegion(count);
        // A region split in two by a neck is merged only while it is small: the neck is then
        // most of it; a large one keeps both its areas rather than swallow a neighbour.
        const int64_t smallSplit = static_cast<int64_t>(labels.size()) / (4 * int64_t{count});
        std::vector<int32_t> unpaintable;
        for (int32_t r = 0; r < count; ++r) {
            const int32_t root = rootOf[static_cast<std::size_t>(r)];
            const int32_t area = areas[static_cast<std::size_t>(r)];
            if (area == 0 || (area > 1 && graph.Size(root) < smallSplit)) {
                unpaintable.push_back(root);
            }
        }
        if (unpaintable.empty()) {
            break;
        }
        MergeSmall(graph, std::move(unpaintable), 1, count);
        count = RenumberMerged(labels, graph, width, rootOf, pool);
        last.reset();
    }
    return count;
}

// Marks in `border` the pixels of `row` (from the second to the one before last) that are not
// of their 4 neighbours' region; without a branch, so that it vectorises.
DRAVOLIN_VECTOR_CLONES
void MarkBorder(const int32_t* row, int32_t width, uint8_t* border) {
    const int32_t* up = row - width;
    const int32_t* down = row + width;
    for (int32_t x = 1; x + 1 < width; ++x) {
        const int32_t g = row[x];
        border[x] = static_cast<uint8_t>(static_cast<int>(g != row[x - 1]) | static_cast<int>(g != row[x + 1]) |
                                         static_cast<int>(g != up[x]) | static_cast<int>(g != down[x]));
    }
}

// The labels of the 8 neighbours of a pixel not on the edge.
std::array<int32_t, 8> Around(const int32_t* pixel, int32_t width) {
    const int32_t* up = pixel - width;
    const int32_t* down = pixel + width;
    return {up[-1], up[0], up[1], pixel[-1], pixel[1], down[-1], down[0], down[1]};
}

// The pixel joins the region five or more of its 8 neighbours are of, if any; gives whether it did.
bool JoinFiveAround(int32_t* pixel, int32_t width) {
    const std::array<int32_t, 8> around = Around(pixel, width);
    // Only a majority can be five of eight, and a majority is what a vote of pairs leaves.
    int32_t candidate = around[0];
    int votes = 0;
    for (const int32_t label : around) {
        if (votes == 0) {
            candidate = label;
        }
        votes += label == candidate ? 1 : -1;
    }
    if (candidate == *pixel || std::count(std::begin(around), std::end(around), candidate) < 5) {
        return false;
    }
    *pixel = candidate;
    return true;
}

// Smooths row y (not on the edge) in place: its border pixels are marked once the row above is
// done, and a pixel that joins another region marks the next, whose left neighbour it is.
// `border` holds a mark for each pixel of a row.
void SmoothRow(std::span<int32_t> labels, int32_t width, int32_t y, std::vector<uint8_t>& border) {
    int32_t* row = labels.data() + static_cast<std::size_t>(y) * width;
    const uint8_t* const last = border.data() + width - 1; // the row's last pixel, on the edge
    MarkBorder(row, width, border.data());
    for (uint8_t* next = border.data() + 1;; ++next) {
        next = static_cast<uint8_t*>(std::memchr(next, 1, static_cast<std::size_t>(last - next)));
        if (next == nullptr) {
            break;
        }
        if (JoinFiveAround(row + (next - border.data()), width)) {
            next[1] = 1;
        }
    }
}

// Borders grown a pixel at a time are ragged: peninsulas a pixel or two wide, which the drawing
// turns into black with white specks of their own. A pixel whose 8 neighbours are mostly (five
// or more) of one other region joins it; a few passes leave the borders smooth, each in place,
// row after row.
//
// A pass's row reads the rows beside it and writes only itself, so the next pass can follow two
// rows behind, on a thread of its own: it finds every row it reads as the pass before left it,
// and that pass never reads a row it writes. Tasks of the pool start in order, so on one thread
// each pass simply runs after the one before.
void SmoothBorders(std::span<int32_t> labels, int32_t width, int32_t height, ThreadPool* pool) {
    constexpr int kPasses = 2;
    if (width < 3) {
        return;
    }
    // Made before the passes start: a pass that failed would leave the next one waiting.
    std::array<std::vector<uint8_t>, kPasses> borders;
    std::array<std::atomic<int32_t>, kPasses> finished{}; // by pass: every row before this one is done
    for (int pass = 0; pass < kPasses; ++pass) {
        borders[static_cast<std::size_t>(pass)].assign(static_cast<std::size_t>(width), 0);
        finished[static_cast<std::size_t>(pass)].store(1);
    }
    RunTasks(pool, kPasses, [&](int pass) {
        std::atomic<int32_t>* before = pass > 0 ? &finished[static_cast<std::size_t>(pass - 1)] : nullptr;
        std::atomic<int32_t>& own = finished[static_cast<std::size_t>(pass)];
        const auto waitUntilDone = [before](int32_t rows) {
            for (int32_t done = 0; before != nullptr && (done = before->load(std::memory_order_acquire)) < rows;) {
                before->wait(done, std::memory_order_acquire);
            }
        };
        for (int32_t y = 1; y + 1 < height; ++y) {
            waitUntilDone(std::min(y + 2, height)); // rows y − 1 … y + 1 as the pass before left them
            SmoothRow(labels, width, y, borders[static_cast<std::size_t>(pass)]);
            own.store(y + 1, std::memory_order_release);
            own.notify_one();
        }
        own.store(height, std::memory_order_release);
        own.notify_one();
    });
}

// The pixel (x, y), not on the edge, joins the region most of its 8 neighbours are of, other
// than its own.
void JoinMostAround(std::span<int32_t> labels, int32_t width, int32_t x, int32_t y) {
    int32_t& label = labels[static_cast<std::size_t>(y) * width + x];
    const std::array<int32_t, 8> around = Around(&label, width);
    int32_t best = label;
    std::ptrdiff_t bestCount = 0;
    for (const int32_t candidate : around) {
        const std::ptrdiff_t count = std::count(std::begin(around), std::end(around), candidate);
        if (candidate != label && count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    label = best;
}

// A ragged border can leave a region a white speck or two cut off from its own area by black:
// a second place to colour, too small to colour. Each such speck (any area of a region but its
// largest, up to kSpeck pixels) joins the region around it most, which draws it black. Gives
// the rows whose pixels did.
std::vector<int32_t> DropStraySpecks(std::span<int32_t> labels, int32_t width, const InteriorAreas& interiors) {
    std::vector<int32_t> largest; // by region: its largest area's id
    for (std::size_t id = 0; id < interiors.IdCount(); ++id) {
        const auto area = static_cast<int32_t>(id);
        if (!interiors.IsArea(area)) {
            continue;
        }
        const auto region = static_cast<std::size_t>(interiors.RegionOf(area));
        if (region >= largest.size()) {
            largest.resize(region + 1, -1);
        }
        if (largest[region] < 0 || interiors.SizeOf(area) > interiors.SizeOf(largest[region])) {
            largest[region] = area;
        }
    }
    std::vector<int32_t> changed;
    for (const InteriorAreas::Run& run : interiors.Runs()) {
        if (largest[static_cast<std::size_t>(interiors.RegionOf(run.id))] == run.id ||
            interiors.SizeOf(run.id) > kSpeck) {
            continue;
        }
        for (int32_t x = run.start; x < run.end; ++x) {
            JoinMostAround(labels, width, x, run.y);
        }
        changed.push_back(run.y);
    }
    return changed;
}

// A region that a neck too thin to draw white splits into two places to colour becomes two
// regions, one for each: every pixel of it joins the white area nearest to it (8-connected
// steps within the region). Gives the count, the regions numbered by their first pixel again;
// `families` (by region) gives the pieces their region's family.
int32_t SplitAtNecks(std::span<int32_t> labels, int32_t width, int32_t height, int32_t count,
                     const InteriorAreas& interiors, std::vector<int32_t>& families, ThreadPool* pool) {
    const std::vector<int32_t> areas = interiors.CountPerRegion(count);
    std::vector<int32_t> labelOf(interiors.IdCount(), -1); // by area: the region it becomes
    std::vector<int32_t> originalOf = Numbers(count);
    std::vector<bool> numberKept(static_cast<std::size_t>(count), false);
    PixelBits white(labels.size());  // of the regions that split
    PixelBits beside(labels.size()); // the pixels next to them (8-connected)
    for (const InteriorAreas::Run& run : interiors.Runs()) {
        const int32_t region = interiors.RegionOf(run.id);
        if (areas[static_cast<std::size_t>(region)] < 2) {
            continue;
        }
        int32_t& label = labelOf[static_cast<std::size_t>(run.id)];
        if (label < 0) { // the region's first area keeps its number
            if (!numberKept[static_cast<std::size_t>(region)]) {
                numberKept[static_cast<std::size_t>(region)] = true;
                label = region;
            } else {
                label = static_cast<int32_t>(originalOf.size());
                originalOf.push_back(region);
            }
        }
        const std::size_t row = static_cast<std::size_t>(run.y) * width;
        std::fill(labels.begin() + static_cast<std::ptrdiff_t>(row) + run.start,
                  labels.begin() + static_cast<std::ptrdiff_t>(row) + run.end, label);
        white.Set(row + run.start, row + run.end);
        for (int32_t y = std::max(run.y - 1, 0); y <= std::min(run.y + 1, height - 1); ++y) {
            const std::size_t near = static_cast<std::size_t>(y) * width;
            beside.Set(near + std::max(run.start - 1, 0), near + std::min(run.end + 1, width));
        }
    }
    if (originalOf.size() == static_cast<std::size_t>(count)) {
        return count;
    }
    // The black pixels of those regions join their nearest area: first the ones next to white,
    // in row-major order, then outwards from them. Pixel indices fit 32 bits (ImageLimits).
    const auto w = static_cast<std::ptrdiff_t>(width);
    const std::array<std::ptrdiff_t, 9> offsets = {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1}; // in that order
    const auto eachNeighbour = [&](std::size_t p, auto visit) { // until `visit` gives true
        const auto x = static_cast<int32_t>(p % width), y = static_cast<int32_t>(p / width);
        if (x > 0 && y > 0 && x + 1 < width && y + 1 < height) { // all nine inside
            for (const std::ptrdiff_t offset : offsets) {
                if (visit(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + offset))) {
                    return;
                }
            }
            return;
        }
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (x + dx >= 0 && y + dy >= 0 && x + dx < width && y + dy < height &&
                    visit(static_cast<std::size_t>(y + dy) * width + x + dx)) {
                    return;
                }
            }
        }
    };
    // Next to white, a pixel takes the label of its first white neighbour of its region. That
    // reads only white pixels' labels, which stay, so strips of rows join side by side.
    beside.Clear(white);
    const RowStrips strips(0, height, pool);
    std::vector<std::vector<uint32_t>> joined(static_cast<std::size_t>(strips.Count()));
    RunTasks(pool, strips.Count(), [&](int strip) {
        std::vector<uint32_t>& list = joined[static_cast<std::size_t>(strip)];
        beside.ForEach(static_cast<std::size_t>(strips.First(strip)) * width,
                       static_cast<std::size_t>(strips.End(strip)) * width, [&](std::size_t p) {
            const int32_t g = labels[p];
            if (g >= count || !numberKept[static_cast<std::size_t>(g)]) {
                return;
            }
            eachNeighbour(p, [&](std::size_t q) {
                if (!white[q] || originalOf[static_cast<std::size_t>(labels[q])] != g) {
                    return false;
                }
                labels[p] = labels[q];
                list.push_back(static_cast<uint32_t>(p));
                return true;
            });
        });
    });
    PixelBits reached(white);
    for (const std::vector<uint32_t>& list : joined) {
        for (const uint32_t p : list) {
            reached.Set(p);
        }
    }
    // Then outwards, in the order they joined: a pixel gives its label to its unreached
    // neighbours of its region, which follow in the order they are reached. One next to white
    // with none of them now has none later (pixels are only ever reached): those are found
    // first, side by side, and passed over.
    const auto givesToSome = [&](uint32_t p) {
        const int32_t original = originalOf[static_cast<std::size_t>(labels[p])];
        bool some = false;
        eachNeighbour(p, [&](std::size_t q) { return some = !reached[q] && labels[q] == original; });
        return some;
    };
    RunTasks(pool, strips.Count(), [&](int strip) {
        std::erase_if(joined[static_cast<std::size_t>(strip)], [&](uint32_t p) { return !givesToSome(p); });
    });
    std::vector<uint32_t> queue;
    const auto give = [&](std::size_t p) {
        const int32_t label = labels[p];
        const int32_t original = originalOf[static_cast<std::size_t>(label)];
        eachNeighbour(p, [&](std::size_t q) {
            if (!reached[q] && labels[q] == original) {
                reached.Set(q);
                labels[q] = label;
                queue.push_back(static_cast<uint32_t>(q));
            }
            return false;
        });
    };
    for (const std::vector<uint32_t>& list : joined) {
        for (const uint32_t p : list) {
            give(p);
        }
    }
    for (std::size_t next = 0; next < queue.size(); ++next) {
        give(queue[next]);
    }
    const std::vector<int32_t> number = RenumberByFirstPixel(labels, static_cast<int32_t>(originalOf.size()), width, pool);
    std::vector<int32_t> split(originalOf.size());
    for (std::size_t label = 0; label < originalOf.size(); ++label) {
        if (number[label] >= 0) {
            split[static_cast<std::size_t>(number[label])] = families[static_cast<std::size_t>(originalOf[label])];
        }
    }
    const auto pieces = static_cast<int32_t>(std::count_if(number.begin(), number.end(), [](int32_t n) { return n >= 0; }));
    split.resize(static_cast<std::size_t>(pieces));
    families = std::move(split);
    return pieces;
}

// The records' groups become `labels`, in strips on the pool.
void WriteGroups(std::span<const int32_t> labels, std::span<RichPixel> pixels, int32_t width, int32_t height,
                 ThreadPool* pool) {
    const RowStrips strips(0, height, pool);
    RunTasks(pool, strips.Count(), [&](int strip) {
        const auto end = static_cast<std::size_t>(strips.End(strip)) * width;
        for (auto p = static_cast<std::size_t>(strips.First(strip)) * width; p < end; ++p) {
            pixels[p].group = labels[p];
        }
    });
}

// Noise leaves specks of a few pixels: each joins its nearest neighbour first, which spares
// Ward's order most of its work; in bands of rows side by side (the regions are numbered by
// their first pixel). Gives the regions left.
int32_t MergeSpecks(RegionGraph& graph, int32_t fineCount, int32_t height, ThreadPool* pool) {
    return MergeSmallInZones(graph, RootsSmallerThan(graph, fineCount, kSpeck), kSpeck, fineCount,
                             BandCount(height), pool);
}

// A noisy texture splits into many small regions: the threshold doubles (up to twice) while a
// band of rows across the middle splits into more than one region in kFineBudget pixels, which
// bounds the merging's work whatever the picture. The band is grown alone, not the picture.
int32_t FineThresholdFor(std::span<const RichPixel> pixels, int32_t width, int32_t height, int32_t threshold,
                         ThreadPool* pool) {
    constexpr int32_t kBandRows = 64;
    const int32_t rows = std::min(height, kBandRows);
    const auto first = static_cast<std::size_t>((height - rows) / 2) * width;
    const std::span<const RichPixel> band = pixels.subspan(first, static_cast<std::size_t>(rows) * width);
    // The band grown at the threshold and at twice it side by side: the second is wanted often.
    std::array<bool, 2> fine{};
    RunTasks(pool, 2, [&](int raise) {
        Labels labels;
        fine[static_cast<std::size_t>(raise)] = GrowFine(band, width, rows, threshold << raise, labels, nullptr) <=
                                                static_cast<int64_t>(band.size()) / kFineBudget;
    });
    return fine[0] ? threshold : fine[1] ? 2 * threshold : 4 * threshold;
}

// The smallest size is a promise: a piece a last split left below it joins a neighbour, another
// than its own region's other piece while there is one: the first, by the length of the border
// they share, that keeps the two one white area, else the one it shares the longest border with
// (the most alike might touch it at a few pixels and make a neck). A speck that none can take
// whole without a white speck of its own is shared out among them instead. What is still too
// small then joins its cheapest neighbour. Gives the count.
int32_t EnforceSmallest(std::span<const RichPixel> pixels, std::span<int32_t> labels, int32_t width, int32_t height,
                        int32_t count, const std::vector<int32_t>& families, int64_t smallest, ThreadPool* pool) {
    RegionGraph graph = BuildGraph(pixels, labels, width, height, count, pool);
    std::vector<int32_t> small = RootsSmallerThan(graph, count, smallest);
    if (small.empty()) {
        return count;
    }
    graph.SetFamilies(families);
    std::sort(small.begin(), small.end(), [&](int32_t a, int32_t b) {
        return std::pair(graph.Size(a), a) < std::pair(graph.Size(b), b);
    });
    int32_t regions = count;
    for (const Piece& found : FindPieces(labels, width, count, small)) {
        const int32_t piece = graph.Find(found.label);
        if (graph.Size(piece) >= smallest) {
            continue;
        }
        // Not of the piece's family first, then the longest border first.
        std::vector<std::tuple<bool, int64_t, int32_t>> candidates;
        for (const auto& [neighbour, length] : found.borders) {
            const int32_t other = graph.Find(neighbour);
            if (other != piece) {
                candidates.emplace_back(!graph.SameFamily(piece, other), length, other);
            }
        }
        if (candidates.empty()) {
            continue;
        }
        std::sort(candidates.begin(), candidates.end(), std::greater<>());
        const auto keepsOneArea = std::find_if(candidates.begin(), candidates.end(), [&](const auto& candidate) {
            return JoinsIntoOneArea(labels, width, height, graph, piece, std::get<2>(candidate), found);
        });
        if (keepsOneArea == candidates.end() && graph.Size(piece) <= kSpeck) {
            // Its pixels now belong to the regions around it; the piece's node joins the one
            // that took most, so that no merge counts it again.
            std::vector<int32_t> around;
            for (const auto& candidate : candidates) {
                around.push_back(std::get<2>(candidate));
            }
            if (const int32_t most = ShareOut(labels, width, height, graph, piece, found, around); most >= 0) {
                graph.Merge(piece, most);
            }
        } else {
            graph.Merge(piece, std::get<2>(keepsOneArea != candidates.end() ? *keepsOneArea : candidates.front()));
        }
        --regions;
    }
    MergeSmall(graph, RootsSmallerThan(graph, count, smallest), smallest, regions);
    std::vector<int32_t> rootOf;
    return Renumber(labels, graph, labels, FirstPixelOrder(labels, count, width, pool), width, rootOf, pool);
}

} // namespace


// Step 1 at one threshold: the fine regions, and their graph with the specks merged.
struct FineStage {
    int32_t threshold;
    Labels labels; // by pixel
    int32_t count; // fine regions
    RegionGraph graph;
    int32_t regions; // left after the specks
    // Ward's merges of the graph down to the fewest regions asked so far (−1: none yet). Where
    // the merging stops does not change its order, so a count at least that low replays them.
    Merges wardMerges = {};
    int32_t wardTarget = -1;
};

// The stages grown so far for one picture's colours: the first at the threshold the picture
// asks for, each next one finer (for a count the first cannot give).
struct FineStages {
    int32_t fineThreshold = 0;
    int32_t width = 0, height = 0;
    std::vector<FineStage> stages;
    // The labels being merged, by pixel: kept too, so that a live step writes memory it has,
    // not fresh pages. Every one is written before it is read, so they are not zeroed first.
    Labels labels;
};

namespace {

FineStage GrowFineStage(std::span<const RichPixel> pixels, int32_t width, int32_t height, int32_t threshold,
                        ThreadPool* pool) {
    Labels labels;
    const int32_t count = GrowFine(pixels, width, height, threshold, labels, pool);
    RegionGraph graph = BuildGraph(pixels, labels, width, height, count, pool);
    const int32_t regions = MergeSpecks(graph, count, height, pool);
    return {threshold, std::move(labels), count, std::move(graph), regions};
}

// The stage a simplification starts from: the first, or, while it gives too few fine regions to
// choose the count from (a smooth picture), a finer one, up to twice. Grown when not kept yet.
FineStage& StageFor(FineStages& kept, std::span<RichPixel> pixels, int32_t width, int32_t height,
                    int32_t fineThreshold, int32_t target, ThreadPool* pool) {
    if (kept.fineThreshold != fineThreshold || kept.width != width || kept.height != height) {
        kept = {fineThreshold, width, height, {}, {}};
    }
    for (std::size_t finer = 0;; ++finer) {
        if (finer == kept.stages.size()) {
            const int32_t threshold = finer == 0 ? FineThresholdFor(pixels, width, height, std::max(fineThreshold, 1), pool)
                                                 : std::max(kept.stages.back().threshold / 2, 1);
            kept.stages.push_back(GrowFineStage(pixels, width, height, threshold, pool));
        }
        FineStage& stage = kept.stages[finer];
        if (finer == 2 || target <= 0 || stage.regions >= kFinePerRegion * target) {
            return stage;
        }
    }
}

// Ward's merging of a copy of the stage's graph down to `target` regions: replays the stage's
// merges when they went at least that far, else makes them and keeps them.
int32_t MergeDownTo(FineStage& stage, RegionGraph& graph, int32_t regions, int32_t target) {
    if (stage.wardTarget < 0 || target < stage.wardTarget) {
        stage.wardMerges.clear();
        stage.wardTarget = target;
        return MergeToCount(graph, regions, target, &stage.wardMerges);
    }
    const std::size_t replayed = std::min(stage.wardMerges.size(), static_cast<std::size_t>(std::max(regions - target, 0)));
    for (std::size_t m = 0; m < replayed; ++m) {
        graph.Merge(stage.wardMerges[m].first, stage.wardMerges[m].second);
    }
    return regions - static_cast<int32_t>(replayed);
}

} // namespace

FineRegions::FineRegions() : stages_(std::make_shared<FineStages>()) {}

int32_t SimplifyRegions(std::span<RichPixel> pixels, int32_t width, int32_t height,
                        int32_t fineThreshold, const SimplifyOptions& options, ThreadPool* pool,
                        FineRegions* kept) {
    const int32_t target = options.regionCount;
    FineStages alone;
    FineStages& stages = kept != nullptr ? *kept->stages_ : alone;
    FineStage& stage = StageFor(stages, pixels, width, height, fineThreshold, target, pool);
    const int32_t fineCount = stage.count;
    // A kept stage is merged on copies, for the next simplification; one not kept is used up.
    RegionGraph graph = kept != nullptr ? stage.graph : std::move(stage.graph);
    int32_t regions = stage.regions;
    // The merging writes labels of its own, half the size of the records (which get them at the
    // end): in place of the stage's when they are not kept, else in a buffer kept beside them.
    if (kept != nullptr) {
        stages.labels.resize(pixels.size());
    }
    const std::span<int32_t> labels =
        kept != nullptr ? std::span<int32_t>(stages.labels) : std::span<int32_t>(stage.labels);
    // Twice the count first: the unpaintable regions merge away, then Ward's order brings it
    // down to the count (two paintable neighbours merged keep one area), checked again.
    if (target > 0) {
        regions = MergeDownTo(stage, graph, regions, 2 * target);
    }
    if (options.smallestRegion > 1) {
        regions = MergeSmall(graph, RootsSmallerThan(graph, fineCount, options.smallestRegion),
                             options.smallestRegion, regions);
    }
    std::vector<int32_t> rootOf;
    std::optional<InteriorAreas> interiors;
    // The fine regions are numbered by their first pixel already.
    int32_t count = MergeUnpaintable(labels, width, height, graph, stage.labels, Numbers(graph.Count()), rootOf,
                                     interiors, pool);
    // The borders smoothed, then the regions checked again on what the smoothing left: too
    // small, too many or unpaintable ones merge, specks go, and regions split at a neck become
    // two, until none is split (or, with a count, until the count is within a tenth).
    SmoothBorders(labels, width, height, pool);
    std::vector<int32_t> families = Numbers(count);
    for (int round = 0; round < kFinalRounds; ++round) {
        // This round's regions are the nodes of its graph.
        RegionGraph regionGraph = BuildGraph(pixels, labels, width, height, count, pool);
        regionGraph.SetFamilies(families);
        regions = count;
        if (options.smallestRegion > 1) {
            regions = MergeSmall(regionGraph, RootsSmallerThan(regionGraph, count, options.smallestRegion),
                                 options.smallestRegion, regions);
        }
        if (target > 0) {
            MergeToCount(regionGraph, regions, target - target / 32);
        }
        // The smoothing may move a region's first pixel; a split numbers them by it again.
        const std::vector<int32_t> order = round == 0 ? FirstPixelOrder(labels, count, width, pool) : Numbers(count);
        count = MergeUnpaintable(labels, width, height, regionGraph, labels, order, rootOf, interiors, pool);
        families.resize(static_cast<std::size_t>(count));
        for (int32_t r = 0; r < count; ++r) {
            families[static_cast<std::size_t>(r)] = regionGraph.FamilyOf(rootOf[static_cast<std::size_t>(r)]);
        }
        // Dropping a speck can leave a neighbour one: looked at twice, the first time on the
        // white areas the merging left when it left them.
        int looks = 2;
        if (!interiors) {
            interiors.emplace(labels, width, height, pool);
            --looks;
        }
        for (int look = 0; look < looks; ++look) {
            const std::vector<int32_t> changed = DropStraySpecks(labels, width, *interiors);
            if (changed.empty()) {
                break;
            }
            interiors->Refresh(labels, width, changed);
        }
        const int32_t split = SplitAtNecks(labels, width, height, count, *interiors, families, pool);
        const bool settled = split == count ||
                             (target > 0 && options.smallestRegion <= 1 && split <= target + target / 10);
        count = split;
        if (settled) {
            break;
        }
    }
    if (options.smallestRegion > 1) {
        count = EnforceSmallest(pixels, labels, width, height, count, families, options.smallestRegion, pool);
    }
    WriteGroups(labels, pixels, width, height, pool);
    return count;
}
} // namespace dravolin
