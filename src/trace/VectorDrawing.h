#pragma once

#include <cstdint>
#include <vector>

namespace dravolin {

// A point on the OutLine's pixel grid: pixel (x, y) covers [x, x + 1) × [y, y + 1), y downwards.
struct Point {
    double x = 0;
    double y = 0;
};

// One piece of a path: a straight line to `end`, or a cubic Bézier curve through the two controls.
struct PathSegment {
    bool curved = false;
    Point control1, control2; // used when curved
    Point end;
};

// A path from `start` through its segments; a closed path returns to `start`. A path without
// segments is a dot.
struct VectorPath {
    Point start;
    std::vector<PathSegment> segments;
    bool closed = false;
};

enum class LineStyle {
    Outlines,      // closed shapes filled black; holes by the even-odd rule within one group
    SingleStrokes, // open and closed lines stroked once each, round caps and joins
    Regions,       // each region filled with its colour, then the borders between them stroked
    PaintByNumber, // as an export: a paint-by-number sheet and legend (or, as PNG, its solution)
};

struct FillColour {
    uint8_t red = 0, green = 0, blue = 0;
};

// A group of paths drawn as one shape: an outline with its holes, or one stroked line.
using PathGroup = std::vector<VectorPath>;

// The OutLine as vectors, in the coordinates of its pixel grid.
struct VectorDrawing {
    int32_t width = 0;
    int32_t height = 0;
    LineStyle style = LineStyle::Outlines;
    std::vector<PathGroup> groups;         // with Regions: the borders, one path each
    std::vector<PathGroup> fills = {};     // with Regions: each region's closed paths …
    std::vector<FillColour> fillColours = {}; // … and its colour
};

} // namespace dravolin
