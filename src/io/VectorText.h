#pragma once

// Numbers and paths as the text of vector files: short, and the same on every locale.

#include "trace/VectorDrawing.h"

#include <charconv>
#include <cmath>
#include <string>

namespace dravolin {

// Appends `value` with at most `decimals` (0 to 5) decimals and no trailing zeros ("12.5", "3",
// "-0.25").
inline void AppendNumber(std::string& text, double value, int decimals = 2) {
    // Called for every coordinate of a drawing: no pow() each time.
    constexpr double kUnits[] = {1, 10, 100, 1000, 10000, 100000};
    const double unit = kUnits[decimals];
    value = std::round(value * unit) / unit;
    if (value == 0) {
        value = 0; // no "-0"
    }
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                                   decimals).ptr;
    std::string_view number(digits, static_cast<std::size_t>(end - digits));
    if (number.find('.') != std::string_view::npos) {
        number.remove_suffix(number.size() - number.find_last_not_of('0') - 1);
        if (number.back() == '.') {
            number.remove_suffix(1);
        }
    }
    text += number;
}

inline void AppendPoint(std::string& text, const Point& point) {
    AppendNumber(text, point.x);
    text += ' ';
    AppendNumber(text, point.y);
}

// A path as SVG path data: absolute moves, lines and cubic curves.
inline void AppendPathData(std::string& text, const VectorPath& path) {
    text += 'M';
    AppendPoint(text, path.start);
    for (const PathSegment& segment : path.segments) {
        if (segment.curved) {
            text += 'C';
            AppendPoint(text, segment.control1);
            text += ' ';
            AppendPoint(text, segment.control2);
            text += ' ';
        } else {
            text += 'L';
        }
        AppendPoint(text, segment.end);
    }
    if (path.closed) {
        text += 'Z';
    }
}

} // namespace dravolin
