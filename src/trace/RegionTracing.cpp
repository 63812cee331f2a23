#include "trace/RegionTracing.h"

#include "regions/LabelImage.h"
#include "regions/PaintByNumber.h"
#include "segment/ThreadPool.h"
#include "trace/PolylineSmoothing.h"
#include "segment/VectorClones.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

namespace dravolin {
namespace {

constexpr int32_t kOutside = -1; // the label beyond the picture's edge

// A corner of the pixel grid: pixel (x, y) has corners (x, y) to (x + 1, y + 1).
struct Corner {
    int32_t x = 0, y = 0;
    friend bool operator==(const Corner&, const Corner&) = default;
    friend auto operator<=>(const Corner& a, const Corner& b) { return std::tie(a.y, a.x) <=> std::tie(b.y, b.x); }
};

enum Direction { kRight, kDown, kLeft, kUp };
constexpr int32_t kStepX[4] = {1, 0, -1, 0};
constexpr int32_t kStepY[4] = {0, 1, 0, -1};
constexpr Direction Opposite(int d) { return static_cast<Direction>((d + 2) % 4); }

// Marks the corners 1 … width − 1 between the row that starts at pixel `below` and the one
// above it that do not lie among four pixels of one label; without a branch, so that it
// vectorises where the labels stand side by side.
template <class Labels>
void MarkCornersBetweenRows(Labels labels, std::size_t below, int32_t width, uint8_t* onBorder) {
    const std::size_t above = below - static_cast<std::size_t>(width);
    for (int32_t x = 1; x < width; ++x) {
        const int32_t label = labels[below + x];
        onBorder[x] = static_cast<uint8_t>(static_cast<int>(labels[below + x - 1] != label) |
                                           static_cast<int>(labels[above + x - 1] != label) |
                                           static_cast<int>(labels[above + x] != label));
    }
}
DRAVOLIN_VECTOR_CLONES
void MarkCornersBetweenRows(GivenLabels labels, std::size_t below, int32_t width, uint8_t* onBorder) {
    MarkCornersBetweenRows<const int32_t*>(labels.labels, below, width, onBorder);
}

// The edges between pixels (cracks) that part two labels, walked from corner to corner.
template <class Labels>
class CrackGrid {
  public:
    CrackGrid(Labels labels, int32_t width, int32_t height)
        : labels_(labels), width_(width), height_(height),
          rowCracksUsed_(static_cast<std::size_t>(width) * (height + 1)),
          columnCracksUsed_(static_cast<std::size_t>(width + 1) * height) {}

    int32_t Label(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ ? labels_[static_cast<std::size_t>(y) * width_ + x]
                                                             : kOutside;
    }

    // The labels of the four pixels around a corner.
    struct Around {
        int32_t upLeft, up, left, here;

        // The labels on the left and on the right of the crack that leaves the corner going `d`
        // (y downwards).
        std::pair<int32_t, int32_t> Sides(int d) const {
            switch (d) {
            case kRight:
                return {up, here};
            case kDown:
                return {here, left};
            case kLeft:
                return {left, upLeft};
            default:
                return {upLeft, up};
            }
        }
        bool IsBorder(int d) const {
            const auto [onLeft, onRight] = Sides(d);
            return onLeft != onRight;
        }
        int BorderCount() const {
            return static_cast<int>(up != here) + static_cast<int>(here != left) + static_cast<int>(left != upLeft) +
                   static_cast<int>(upLeft != up);
        }
    };
    Around AroundOf(Corner c) const {
        return {Label(c.x - 1, c.y - 1), Label(c.x, c.y - 1), Label(c.x - 1, c.y), Label(c.x, c.y)};
    }

    std::vector<bool>::reference Used(Corner c, int d) {
        switch (d) {
        case kRight:
            return rowCracksUsed_[static_cast<std::size_t>(c.y) * width_ + c.x];
        case kLeft:
            return rowCracksUsed_[static_cast<std::size_t>(c.y) * width_ + c.x - 1];
        case kDown:
            return columnCracksUsed_[static_cast<std::size_t>(c.y) * (width_ + 1) + c.x];
        default:
            return columnCracksUsed_[static_cast<std::size_t>(c.y - 1) * (width_ + 1) + c.x];
        }
    }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // Marks in `onBorder` (width + 1 marks) the corners of row y that do not lie inside the
    // picture among four pixels of one label (a crack may leave them): most corners are passed
    // over so, without the edge checks.
    void MarkCornersOnBorders(int32_t y, std::vector<uint8_t>& onBorder) const {
        onBorder.assign(static_cast<std::size_t>(width_) + 1, 1); // the picture's edges
        if (y > 0 && y < height_) {
            MarkCornersBetweenRows(labels_, static_cast<std::size_t>(y) * width_, width_, onBorder.data());
        }
    }

  private:
    Labels labels_;
    int32_t width_, height_;
    std::vector<bool> rowCracksUsed_, columnCracksUsed_;
};

// One border: the corners it passes, from junction to junction (or round to its start: a loop),
// with the labels on its left and on its right.
struct Border {
    std::vector<Corner> corners;
    int32_t left = kOutside, right = kOutside;
    bool loop = false;
};

template <class Grid>
Border Walk(Grid& grid, Corner c, int d) {
    Border border;
    std::tie(border.left, border.right) = grid.AroundOf(c).Sides(d);
    border.corners.push_back(c);
    for (;;) {
        grid.Used(c, d) = true;
        c = {c.x + kStepX[d], c.y + kStepY[d]};
        border.corners.push_back(c);
        const auto around = grid.AroundOf(c);
        if (around.BorderCount() != 2) {
            return border; // a junction
        }
        int next = 0;
        while (next == Opposite(d) || !around.IsBorder(next)) {
            ++next;
        }
        d = next;
        if (grid.Used(c, d)) {
            border.loop = true; // round to where it began
            return border;
        }
    }
}

// Walks every border from corner c not walked yet, in the order of the directions.
template <class Grid>
void WalkFrom(Grid& grid, Corner c, std::vector<Border>& borders) {
    for (int d = 0; d < 4; ++d) {
        if (grid.AroundOf(c).IsBorder(d) && !grid.Used(c, d)) {
            borders.push_back(Walk(grid, c, d));
        }
    }
}

// Every border once: first those from each junction, then the loops without one, each from its
// first corner in row order. That corner is where the loop's top row begins, so its cracks go
// right and down: only such corners are kept for the loops while the junctions are found.
template <class Labels>
std::vector<Border> Borders(Labels labels, int32_t width, int32_t height) {
    CrackGrid grid(labels, width, height);
    std::vector<Border> borders;
    std::vector<Corner> loopStarts;
    std::vector<uint8_t> onBorder;
    for (int32_t y = 0; y <= grid.Height(); ++y) {
        grid.MarkCornersOnBorders(y, onBorder);
        const uint8_t* const marks = onBorder.data();
        const auto next = [&](int32_t x) {
            const void* found = std::memchr(marks + x, 1, onBorder.size() - static_cast<std::size_t>(x));
            return found != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(found) - marks) : grid.Width() + 1;
        };
        for (int32_t x = next(0); x <= grid.Width(); x = next(x + 1)) {
            const Corner c{x, y};
            const auto around = grid.AroundOf(c);
            const int count = around.BorderCount();
            if (count == 2) {
                if (around.IsBorder(kRight) && around.IsBorder(kDown)) {
                    loopStarts.push_back(c);
                }
            } else if (count > 0) {
                WalkFrom(grid, c, borders);
            }
        }
    }
    for (const Corner& c : loopStarts) {
        WalkFrom(grid, c, borders);
    }
    return borders;
}

Point PointAt(const Corner& c) { return {static_cast<double>(c.x), static_cast<double>(c.y)}; }

// A border as a curve. Inside the picture it runs through the middles of its cracks (so a
// staircase becomes a slope) and is smoothed, its ends pinned at their junctions; along the
// picture's edge it stays straight, so the fills reach the edge and its corners.
VectorPath CurveOf(const Border& border) {
    Polyline line;
    line.closed = border.loop;
    if (border.left == kOutside || border.right == kOutside) {
        for (const Corner& c : border.corners) {
            line.points.push_back(PointAt(c));
        }
        const std::vector<Point> kept = Simplify(line.points, {}, 0);
        VectorPath path{kept.front(), {}, border.loop};
        for (std::size_t i = 1; i < kept.size(); ++i) {
            path.segments.push_back({false, {}, {}, kept[i]});
        }
        return path;
    }
    const std::vector<Corner>& c = border.corners;
    if (!border.loop) {
        line.points.push_back(PointAt(c.front()));
    }
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        line.points.push_back({(c[i].x + c[i + 1].x) / 2.0, (c[i].y + c[i + 1].y) / 2.0});
    }
    line.points.push_back(border.loop ? line.points.front() : PointAt(c.back()));
    return SmoothCurve(std::move(line));
}

// Appends `piece` to `path`, backwards when not `forward`; an empty path starts where it does.
void Append(VectorPath& path, const VectorPath& piece, bool forward) {
    const std::vector<PathSegment>& s = piece.segments;
    if (path.segments.empty()) {
        path.start = forward || s.empty() ? piece.start : s.back().end;
    }
    if (forward) {
        path.segments.insert(path.segments.end(), s.begin(), s.end());
        return;
    }
    for (std::size_t i = s.size(); i-- > 0;) {
        path.segments.push_back({s[i].curved, s[i].control2, s[i].control1, i > 0 ? s[i - 1].end : piece.start});
    }
}

// A border as one region sees it: walked with the region on its left.
struct Side {
    int32_t region;
    Corner from, to;
    std::size_t border;
    bool forward;
    bool operator<(const Side& other) const {
        return std::tie(region, from) < std::tie(other.region, other.from);
    }
};

// Each region's closed paths: its borders joined end to start, the region always on the left.
std::vector<PathGroup> RegionPaths(const std::vector<Border>& borders, const std::vector<VectorPath>& curves,
                                   int32_t regions) {
    std::vector<Side> sides;
    for (std::size_t b = 0; b < borders.size(); ++b) {
        const Border& border = borders[b];
        if (border.left != kOutside) {
            sides.push_back({border.left, border.corners.front(), border.corners.back(), b, true});
        }
        if (border.right != kOutside) {
            sides.push_back({border.right, border.corners.back(), border.corners.front(), b, false});
        }
    }
    std::sort(sides.begin(), sides.end());
    std::vector<bool> used(sides.size(), false);
    std::vector<PathGroup> fills(static_cast<std::size_t>(regions));
    const auto append = [&](VectorPath& path, const Side& side) { Append(path, curves[side.border], side.forward); };
    for (std::size_t first = 0; first < sides.size(); ++first) {
        if (used[first]) {
            continue;
        }
        used[first] = true;
        VectorPath path{{}, {}, true};
        append(path, sides[first]);
        Corner at = sides[first].to;
        while (!(at == sides[first].from)) {
            const Side key{sides[first].region, at, at, 0, true};
            auto next = std::lower_bound(sides.begin(), sides.end(), key);
            while (next != sides.end() && next->region == key.region && next->from == at &&
                   used[static_cast<std::size_t>(next - sides.begin())]) {
                ++next;
            }
            if (next == sides.end() || next->region != key.region || !(next->from == at)) {
                break; // cannot happen on a grid of labels: every corner a region passes has a way on
            }
            used[static_cast<std::size_t>(next - sides.begin())] = true;
            append(path, *next);
            at = next->to;
        }
        if (sides[first].region >= 0 && sides[first].region < regions) {
            fills[static_cast<std::size_t>(sides[first].region)].push_back(std::move(path));
        }
    }
    return fills;
}

// Each region's mean colour (an empty one black).
template <class Labels>
std::vector<FillColour> MeanColoursOf(std::span<const RichPixel> pixels, Labels labels, int32_t regions) {
    std::vector<std::array<int64_t, 4>> sums(static_cast<std::size_t>(regions), {0, 0, 0, 0});
    for (std::size_t p = 0; p < pixels.size(); ++p) {
        const RichPixel& pixel = pixels[p];
        auto& sum = sums[static_cast<std::size_t>(labels[p])];
        sum[0] += pixel.red, sum[1] += pixel.green, sum[2] += pixel.blue, ++sum[3];
    }
    std::vector<FillColour> colours;
    colours.reserve(sums.size());
    for (const auto& sum : sums) {
        const int64_t n = std::max<int64_t>(sum[3], 1);
        colours.push_back({static_cast<uint8_t>((sum[0] + n / 2) / n), static_cast<uint8_t>((sum[1] + n / 2) / n),
                           static_cast<uint8_t>((sum[2] + n / 2) / n)});
    }
    return colours;
}

// The least and the most group of the records, from strips of rows on the pool.
std::pair<int32_t, int32_t> LeastAndMostGroup(std::span<const RichPixel> pixels, int32_t width, int32_t height) {
    ThreadPool* pool = &ThreadPool::Shared();
    const RowStrips strips(0, height, pool);
    std::vector<std::pair<int32_t, int32_t>> found(static_cast<std::size_t>(strips.Count()));
    RunTasks(pool, strips.Count(), [&](int strip) {
        int32_t least = std::numeric_limits<int32_t>::max(), most = std::numeric_limits<int32_t>::min();
        const std::size_t end = static_cast<std::size_t>(strips.End(strip)) * width;
        for (std::size_t p = static_cast<std::size_t>(strips.First(strip)) * width; p < end; ++p) {
            least = std::min(least, pixels[p].group), most = std::max(most, pixels[p].group);
        }
        found[static_cast<std::size_t>(strip)] = {least, most};
    });
    std::pair<int32_t, int32_t> all = found.front();
    for (const auto& [least, most] : found) {
        all = {std::min(all.first, least), std::max(all.second, most)};
    }
    return all;
}

// The regions' borders (`labels` by pixel, a label of each of `regions` regions), each a path of
// its own, and with `withFills` their fills.
template <class Labels>
VectorDrawing Traced(std::span<const RichPixel> pixels, Labels labels, int32_t regions, int32_t width, int32_t height,
                     bool withFills) {
    VectorDrawing drawing{width, height, LineStyle::Regions, {}};
    const std::vector<Border> borders = Borders(labels, width, height);
    // Each border's curve is its own: in runs of borders on the pool.
    std::vector<VectorPath> curves(borders.size());
    constexpr int kRuns = 64;
    RunTasks(&ThreadPool::Shared(), kRuns, [&](int run) {
        const std::size_t end = borders.size() * static_cast<std::size_t>(run + 1) / kRuns;
        for (std::size_t b = borders.size() * static_cast<std::size_t>(run) / kRuns; b < end; ++b) {
            curves[b] = CurveOf(borders[b]);
        }
    });
    if (withFills) {
        drawing.fills = RegionPaths(borders, curves, regions);
        drawing.fillColours = MeanColoursOf(pixels, labels, regions);
    }
    drawing.groups.reserve(curves.size());
    for (VectorPath& curve : curves) {
        drawing.groups.push_back({std::move(curve)});
    }
    return drawing;
}

// The records' groups traced; a project's stored groups may be any numbers: beyond
// 0 … pixels − 1 they are numbered anew.
VectorDrawing TracedGroups(std::span<const RichPixel> pixels, int32_t width, int32_t height, bool withFills) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) {
        return {width, height, LineStyle::Regions, {}};
    }
    const auto [least, most] = LeastAndMostGroup(pixels, width, height);
    if (least >= 0 && static_cast<std::size_t>(most) < pixels.size()) {
        return Traced(pixels, OwnGroups{pixels.data()}, most + 1, width, height, withFills);
    }
    std::vector<int32_t> labels;
    const int32_t regions = CompactGroups(pixels, width, labels, &ThreadPool::Shared());
    return Traced(pixels, GivenLabels{labels.data()}, regions, width, height, withFills);
}

} // namespace

std::vector<FillColour> MeanColours(std::span<const RichPixel> pixels, int32_t regions) {
    return MeanColoursOf(pixels, OwnGroups{pixels.data()}, regions);
}

std::vector<FillColour> MeanColours(std::span<const RichPixel> pixels, std::span<const int32_t> labels,
                                    int32_t regions) {
    return MeanColoursOf(pixels, GivenLabels{labels.data()}, regions);
}

VectorDrawing TraceRegions(std::span<const RichPixel> pixels, int32_t width, int32_t height) {
    return TracedGroups(pixels, width, height, true);
}

VectorDrawing TraceRegionBorders(std::span<const RichPixel> pixels, int32_t width, int32_t height) {
    return TracedGroups(pixels, width, height, false);
}

VectorDrawing TraceRegionBorders(std::span<const int32_t> labels, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || labels.size() != static_cast<std::size_t>(width) * height) {
        return {width, height, LineStyle::Regions, {}};
    }
    return Traced({}, GivenLabels{labels.data()}, 0, width, height, false);
}

} // namespace dravolin
