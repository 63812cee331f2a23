#pragma once

#include <array>
#include <cstdint>

namespace dravolin {

// A colour in CIELAB (D65): distances between colours as the eye judges them.
struct Lab {
    double L = 0, a = 0, b = 0;
};

inline double SquaredDistance(const Lab& p, const Lab& q) {
    return (p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b);
}

// sRGB bytes as linear light (0 to 1), so that means of colours are means of light.
extern const std::array<double, 256> kLinearLight;

// Linear light in whole units, so that sums of it are exact in any order.
constexpr double kLinearLightUnit = 65535;
extern const std::array<int32_t, 256> kLinearLightUnits; // by sRGB byte

// Linear sRGB (0 to 1 each) to CIELAB, and back to sRGB bytes (rounded, clamped).
Lab LabOfLinear(double red, double green, double blue);
// The mean colour of `count` pixels whose linear red, green and blue sum to `sums` (in units).
Lab LabOfLightSums(const std::array<int64_t, 3>& sums, int64_t count);
std::array<uint8_t, 3> SrgbOfLab(const Lab& lab);

} // namespace dravolin
