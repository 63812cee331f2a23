/*
 * Turns a jagged line of pixel positions into a cubic curve in three steps: averaging takes out
 * the stairs, thinning drops the points that hardly bend the line, and a spline joins those left.
 * SmoothCurve runs the steps in that order. Pinned points are passed along as indices, so they
 * must be used before thinning renumbers the points. A closed line carries its start a second time
 * at the end, and each step relies on that.
 */
#include "trace/PolylineSmoothing.h"

#include <algorithm>
#include <cmath>

namespace dravolin {

void Smooth(Polyline& line) {
    std::vector<Point>& p = line.points;
    if (line.closed) {
        // Left in, the start would be averaged as two separate points and the loop could come
        // apart there.
        p.pop_back(); // the start again
    }
    const std::size_t n = p.size();
    std::vector<bool> fixed(n, false);
    for (const std::size_t i : line.pinned) {
        // On a closed line the index of the dropped last point wraps to 0, the same place.
        fixed[i % n] = true;
    }
    if (!line.closed && n > 0) {
        fixed.front() = fixed.back() = true;
    }
    // A full copy, so fixed points, which the rounds never write, hold their values in both
    // buffers through the swaps.
    std::vector<Point> next(p);
    // Each round reads only the previous round's points. A spike 0, 4, 0 between fixed ends sinks
    // to 2, then 1, then 0.5.
    for (int round = 0; round < 3 && n >= 3; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            if (fixed[i]) {
                continue;
            }
            // The wrap to the other end matters for closed lines only: the ends of an open one are
            // fixed and skipped.
            const Point& before = p[i == 0 ? n - 1 : i - 1];
            const Point& after = p[i + 1 == n ? 0 : i + 1];
            next[i] = {(before.x + 2 * p[i].x + after.x) / 4, (before.y + 2 * p[i].y + after.y) / 4};
        }
        p.swap(next);
    }
    if (line.closed) {
        p.push_back(p.front());
    }
}

namespace {

// The distance of points from the chord a–b (from a, when the chord has no length), its
// length worked out once for all of them.
class Chord {
  public:
    Chord(const Point& a, const Point& b) : a_(a), dx_(b.x - a.x), dy_(b.y - a.y), length_(std::hypot(dx_, dy_)) {}

    double DistanceOf(const Point& p) const {
        if (length_ == 0) {
            return std::hypot(p.x - a_.x, p.y - a_.y);
        }
        // The cross product over the length is the distance from the endless line through a and b.
        // For a chord from (0, 0) to (4, 3) and the point (4, 0) it is 12 / 5 = 2.4.
        return std::abs(dy_ * (p.x - a_.x) - dx_ * (p.y - a_.y)) / length_;
    }

  private:
    Point a_;
    double dx_, dy_, length_;
};

} // namespace

// Needs at least one point. Pinned indices may come in any order or twice: a span without inner
// points adds nothing.
std::vector<Point> Simplify(const std::vector<Point>& points, const std::vector<std::size_t>& pinned,
                            double tolerance) {
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::size_t> fixed{0};
    for (const std::size_t i : pinned) {
        if (i > 0 && i + 1 < points.size()) {
            keep[i] = true;
            fixed.push_back(i);
        }
    }
    std::sort(fixed.begin(), fixed.end());
    fixed.push_back(points.size() - 1);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t k = 0; k + 1 < fixed.size(); ++k) {
        spans.push_back({fixed[k], fixed[k + 1]});
    }
    // Spans wait on a stack of their own instead of recursion, so a long line cannot exhaust the
    // call stack. Their order does not matter, as they only set marks in keep.
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        // Starting at the tolerance means a point exactly that far away is dropped; with 0 only
        // points exactly on the chord's line go.
        double farthest = tolerance;
        // 0 can stand for no split, because inner points start at index 1 or later.
        std::size_t split = 0;
        const Chord chord(points[first], points[last]);
        for (std::size_t i = first + 1; i < last; ++i) {
            const double distance = chord.DistanceOf(points[i]);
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

// Needs at least one point; a single one gives a path without segments.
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
            // The last point repeats the first, so the cycle is n − 1 long: with 5 points, −1
            // gives point 3 and 5 gives point 1.
            return q[static_cast<std::size_t>(((i % m) + m) % m)];
        }
        // Beyond an open end the end point stands in for its missing neighbour.
        return q[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    for (std::ptrdiff_t i = 0; i + 1 < static_cast<std::ptrdiff_t>(n); ++i) {
        const Point &before = at(i - 1), &from = at(i), &to = at(i + 1), &after = at(i + 2);
        // The tangent at a point follows the line between its two neighbours, a sixth of which
        // sets each control point. For x = 0, 6, 12, 18 the piece from 6 to 12 gets controls at 8
        // and 10.
        path.segments.push_back({true,
                                 {from.x + (to.x - before.x) / 6, from.y + (to.y - before.y) / 6},
                                 {to.x - (after.x - from.x) / 6, to.y - (after.y - from.y) / 6},
                                 q[static_cast<std::size_t>(i + 1)]});
    }
    return path;
}

VectorPath SmoothCurve(Polyline line) {
    constexpr double kTolerance = 0.3; // OutLine pixels
    Smooth(line);
    // The pinned indices still fit, since Smooth leaves the number of points unchanged.
    return CurveThrough(Simplify(line.points, line.pinned, kTolerance), line.closed);
}

} // namespace dravolin
