/*
 * Converts colours between sRGB bytes, linear light and CIELAB. Bytes become light through tables
 * filled at start-up, so callers can sum whole units and turn the sums into one mean Lab colour.
 * The way back undoes each step in reverse order and ends in rounded bytes.
 */
#include "regions/Cielab.h"

#include <algorithm>
#include <cmath>

namespace dravolin {

const std::array<double, 256> kLinearLight = [] {
    std::array<double, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const double v = c / 255.0;
        table[static_cast<std::size_t>(c)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return table;
}();

// Must stay below kLinearLight, which it reads: initialisers in one file run in order of
// definition.
const std::array<int32_t, 256> kLinearLightUnits = [] {
    std::array<int32_t, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c] = static_cast<int32_t>(std::lround(kLinearLight[c] * kLinearLightUnit));
    }
    return table;
}();

Lab LabOfLightSums(const std::array<int64_t, 3>& sums, int64_t count) {
    // One white and one black pixel sum to 65535, over 2 × 65535 gives 0.5, an L of about 76. A
    // count of 0 is taken as 1, so empty sums give black, not a division by zero.
    const double scale = static_cast<double>(std::max<int64_t>(count, 1)) * kLinearLightUnit;
    return LabOfLinear(static_cast<double>(sums[0]) / scale, static_cast<double>(sums[1]) / scale,
                       static_cast<double>(sums[2]) / scale);
}

Lab LabOfLinear(double r, double g, double b) {
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // The straight piece avoids the cube root's endless slope at 0; both pieces meet near 0.2069,
    // the threshold `inverse` uses in SrgbOfLab.
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    const double fx = f(x), fy = f(y), fz = f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

std::array<uint8_t, 3> SrgbOfLab(const Lab& lab) {
    const double fy = (lab.L + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
    const auto inverse = [](double t) { return t > 0.206893 ? t * t * t : (t - 16.0 / 116) / 7.787; };
    const double x = inverse(fx) * 0.95047, y = inverse(fy), z = inverse(fz) * 1.08883;
    const double linear[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                              0.0557 * x - 0.2040 * y + 1.0570 * z};
    std::array<uint8_t, 3> bytes{};
    for (int c = 0; c < 3; ++c) {
        // Lab can hold colours outside sRGB, whose linear parts fall below 0 or above 1; unclamped
        // they would not fit a byte.
        const double v = std::clamp(linear[c], 0.0, 1.0);
        const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        bytes[static_cast<std::size_t>(c)] = static_cast<uint8_t>(std::lround(encoded * 255));
    }
    return bytes;
}

} // namespace dravolin
