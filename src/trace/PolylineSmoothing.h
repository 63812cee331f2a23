#pragma once

#include "trace/VectorDrawing.h"

#include <cstddef>
#include <vector>

namespace dravolin {

// A line through pixel positions, on its way to becoming a smooth curve.
struct Polyline {
    std::vector<Point> points; // a closed line ends at its start again
    bool closed = false;
    std::vector<std::size_t> pinned; // points inside the line that stay put: junctions passed
};

// Three rounds of (1, 2, 1) averaging; the ends of an open line and its pinned points stay
// where they are.
void Smooth(Polyline& line);

// Keeps the points without which the line would move by more than `tolerance` (Douglas and
// Peucker), first, last and pinned ones included.
std::vector<Point> Simplify(const std::vector<Point>& points, const std::vector<std::size_t>& pinned,
                            double tolerance);

// A smooth curve through every point (Catmull and Rom's spline as cubic Béziers).
VectorPath CurveThrough(const std::vector<Point>& points, bool closed);

// The three in turn: the line smoothed, its points thinned out to within 0.3 pixels, a curve
// through the rest. Its ends and pinned points stay exactly where they are.
VectorPath SmoothCurve(Polyline line);

} // namespace dravolin
