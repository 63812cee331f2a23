#include "trace/StrokeTracing.h"

#include "trace/Thinning.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dravolin {
namespace {

// Directions north, then clockwise; odd ones are diagonal.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

constexpr int Opposite(int direction) { return (direction + 4) % 8; }

struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};

// The middle lines as a graph of pixels. Two black neighbours are linked when they touch by a
// side, or by a corner that no black pixel between them already bridges — so a staircase is one
// line, not a chain of little triangles.
class LineGraph {
  public:
    LineGraph(const std::vector<uint8_t>& lines, int32_t width, int32_t height)
        : lines_(lines), width_(width), height_(height),
          drawn_(static_cast<std::size_t>(width) * height) {}

    std::vector<Polyline> Trace() {
        std::vector<Polyline> polylines;
        // First every line that starts at an end or a junction, then the loops that are left.
        for (bool loops : {false, true}) {
            for (int32_t y = 0; y < height_; ++y) {
                for (int32_t x = 0; x < width_; ++x) {
                    if (!Black(x, y)) {
                        continue;
                    }
                    const uint8_t links = Links(x, y);
                    if ((std::popcount(links) == 2) != loops) {
                        continue;
                    }
                    if (links == 0) {
                        polylines.push_back({{Centre(x, y)}, false});
                    }
                    for (uint8_t open = links & ~Drawn(x, y); open; open = links & ~Drawn(x, y)) {
                        polylines.push_back(Follow(x, y, std::countr_zero(open)));
                        polylines.back().closed = loops;
                    }
                }
            }
        }
        return polylines;
    }

  private:
    bool Black(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ && lines_[Index(x, y)];
    }
    std::size_t Index(int32_t x, int32_t y) const {
        return static_cast<std::size_t>(y) * width_ + x;
    }
    static Point Centre(int32_t x, int32_t y) { return {x + 0.5, y + 0.5}; }
    uint8_t Drawn(int32_t x, int32_t y) const { return drawn_[Index(x, y)]; }

    uint8_t Links(int32_t x, int32_t y) const {
        bool black[8];
        for (int d = 0; d < 8; ++d) {
            black[d] = Black(x + kDx[d], y + kDy[d]);
        }
        uint8_t links = 0;
        for (int d = 0; d < 8; ++d) {
            const bool bridged = d % 2 == 1 && (black[d - 1] || black[(d + 1) % 8]);
            links |= static_cast<uint8_t>((black[d] && !bridged) << d);
        }
        return links;
    }

    // Walks from (x, y) along `direction` through pixels of two links until a line end, a
    // junction or a link already drawn; marks every link it takes at both of its pixels.
    Polyline Follow(int32_t x, int32_t y, int direction) {
        Polyline line;
        line.points.push_back(Centre(x, y));
        for (;;) {
            drawn_[Index(x, y)] |= static_cast<uint8_t>(1 << direction);
            x += kDx[direction];
            y += kDy[direction];
            drawn_[Index(x, y)] |= static_cast<uint8_t>(1 << Opposite(direction));
            line.points.push_back(Centre(x, y));
            const uint8_t links = Links(x, y);
            const uint8_t open = links & ~Drawn(x, y);
            if (std::popcount(links) != 2 || open == 0) {
                return line;
            }
            direction = std::countr_zero(open);
        }
    }

    const std::vector<uint8_t>& lines_;
    int32_t width_, height_;
    std::vector<uint8_t> drawn_; // per pixel, a bit for each direction whose link is drawn
};

// Three rounds of (1, 2, 1) averaging; the ends of an open line stay where they are.
void Smooth(Polyline& line) {
    std::vector<Point>& p = line.points;
    if (line.closed) {
        p.pop_back(); // the start again
    }
    const std::size_t n = p.size();
    std::vector<Point> next(p);
    for (int round = 0; round < 3 && n >= 3; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!line.closed && (i == 0 || i == n - 1)) {
                continue;
            }
            const Point& before = p[(i + n - 1) % n];
            const Point& after = p[(i + 1) % n];
            next[i] = {(before.x + 2 * p[i].x + after.x) / 4, (before.y + 2 * p[i].y + after.y) / 4};
        }
        p.swap(next);
    }
    if (line.closed) {
        p.push_back(p.front());
    }
}

double DistanceToChord(const Point& p, const Point& a, const Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0) {
        return std::hypot(p.x - a.x, p.y - a.y);
    }
    return std::abs(dy * (p.x - a.x) - dx * (p.y - a.y)) / length;
}

// Keeps the points without which the line would move by more than `tolerance` (Douglas and
// Peucker), first and last included.
std::vector<Point> Simplify(const std::vector<Point>& points, double tolerance) {
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, points.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = tolerance;
        std::size_t split = 0;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double distance = DistanceToChord(points[i], points[first], points[last]);
            if (distance > farthest) {
                farthest = distance;
                split = i;
            }
        }
        if (split != 0) {
            keep[split] = true;
            spans.push_back({first, split});
            spans.push_back({split, last});
        }
    }
    std::vector<Point> kept;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) {
            kept.push_back(points[i]);
        }
    }
    return kept;
}

// A smooth curve through every point (Catmull and Rom's spline as cubic Béziers).
VectorPath CurveThrough(const std::vector<Point>& q, bool closed) {
    VectorPath path{q.front(), {}, closed};
    const std::size_t n = q.size();
    if (n == 2) {
        path.segments.push_back({false, {}, {}, q[1]});
        return path;
    }
    // Around a closed curve the neighbours of the start are the points before its return.
    const auto at = [&](std::ptrdiff_t i) -> const Point& {
        if (closed) {
            const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(n) - 1;
            return q[static_cast<std::size_t>(((i % m) + m) % m)];
        }
        return q[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    for (std::ptrdiff_t i = 0; i + 1 < static_cast<std::ptrdiff_t>(n); ++i) {
        const Point &before = at(i - 1), &from = at(i), &to = at(i + 1), &after = at(i + 2);
        path.segments.push_back({true,
                                 {from.x + (to.x - before.x) / 6, from.y + (to.y - before.y) / 6},
                                 {to.x - (after.x - from.x) / 6, to.y - (after.y - from.y) / 6},
                                 q[static_cast<std::size_t>(i + 1)]});
    }
    return path;
}

constexpr double kSimplifyTolerance = 0.3; // OutLine pixels

} // namespace

VectorDrawing TraceSingleStrokes(const Bitmap& outLine) {
    VectorDrawing drawing{outLine.Width(), outLine.Height(), LineStyle::SingleStrokes, {}};
    std::vector<uint8_t> lines = BlackMask(outLine);
    ThinToMiddleLines(lines, outLine.Width(), outLine.Height());
    for (Polyline& line : LineGraph(lines, outLine.Width(), outLine.Height()).Trace()) {
        if (line.points.size() == 1) {
            drawing.groups.push_back({VectorPath{line.points.front(), {}, false}});
            continue;
        }
        Smooth(line);
        drawing.groups.push_back({CurveThrough(Simplify(line.points, kSimplifyTolerance), line.closed)});
    }
    return drawing;
}

} // namespace dravolin
