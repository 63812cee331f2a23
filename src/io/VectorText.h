#pragma once

// Numbers and paths as the text of vector files: short, and the same on every locale.

#include "trace/VectorDrawing.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace dravolin {

// Appends `value` with at most `decimals` (0 to 5) decimals and no trailing zeros ("12.5", "3",
// "-0.25").
inline void AppendNumber(std::string& text, double value, int decimals = 2) {
    // Called for every coordinate of a drawing: whole numbers of units written digit by digit,
    // no pow() and no floating-point formatting each time.
    constexpr double kUnits[] = {1, 10, 100, 1000, 10000, 100000};
    const double units = std::round(value * kUnits[decimals]);
    if (!(std::abs(units) < 1e15)) { // beyond any page: formatted as a double
        value = units / kUnits[decimals];
        char digits[400];
        const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
        std::string_view number(digits, static_cast<std::size_t>(end - digits));
        if (number.find('.') != std::string_view::npos) {
            number.remove_suffix(number.size() - number.find_last_not_of('0') - 1);
            if (number.back() == '.') {
                number.remove_suffix(1);
            }
        }
        text += number;
        return;
    }
    const auto whole = static_cast<int64_t>(units);
    auto left = static_cast<uint64_t>(whole < 0 ? -whole : whole);
    char digits[24];
    char* const end = digits + sizeof digits;
    char* first = end;
    bool trailing = true; // the decimals' zeros at the end are left out
    for (int place = 0; place < decimals; ++place, left /= 10) {
        const auto digit = static_cast<char>('0' + left % 10);
        if (!trailing || digit != '0') {
            *--first = digit;
            trailing = false;
        }
    }
    if (!trailing) {
        *--first = '.';
    }
    do {
        *--first = static_cast<char>('0' + left % 10);
        left /= 10;
    } while (left != 0);
    if (whole < 0) { // never "-0": a value that rounds to nothing is 0
        *--first = '-';
    }
    text.append(first, end);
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
