#include "regions/NearestPaints.h"

#include "segment/ThreadPool.h"
#include "segment/VectorClones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace dravolin {
namespace {

// CIELAB of sRGB bytes by tables: f(t) interpolated between 4096 steps (within 0.01 of L, a or
// b), in floats.
struct LabTables {
    static constexpr int kSteps = 4096;
    std::array<float, 256> linear{};
    std::array<float, kSteps + 1> f{};

    LabTables() {
        for (std::size_t c = 0; c < linear.size(); ++c) {
            linear[c] = static_cast<float>(kLinearLight[c]);
        }
        for (std::size_t i = 0; i < f.size(); ++i) {
            const double t = static_cast<double>(i) / kSteps;
            f[i] = static_cast<float>(t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116);
        }
    }
};

// Colours in CIELAB as whole 256ths, one array a channel (sums are exact in any order, and
// loops over a row vectorise).
struct LabRow {
    std::vector<int32_t> L, a, b;
    explicit LabRow(std::size_t width) : L(width), a(width), b(width) {}
};
constexpr float kLabUnit = 256;

// The colours of n pixels in CIELAB, whole 256ths (rounded half away from zero), into L, a, b.
// Without a branch, so that the loop vectorises: t is clamped to 1 by its bits (it is never
// negative, and non-negative floats compare as their bits do), the rounding takes the value's
// sign.
DRAVOLIN_TABLE_CLONES void LabUnits(const RichPixel* pixels, std::size_t n, const LabTables& tables, int32_t* L,
                                     int32_t* a, int32_t* b) {
    const float* linear = tables.linear.data();
    const float* f = tables.f.data();
    const auto F = [f](float t) { // t ≥ 0, and at most a hair above 1
        const float at = std::bit_cast<float>(std::min(std::bit_cast<int32_t>(t), std::bit_cast<int32_t>(1.0f))) *
                         LabTables::kSteps;
        const int32_t i = std::min(static_cast<int32_t>(at), LabTables::kSteps - 1);
        return f[i] + (f[i + 1] - f[i]) * (at - static_cast<float>(i));
    };
    const auto units = [](float value) { return static_cast<int32_t>(value * kLabUnit + std::copysign(0.5f, value)); };
    for (std::size_t x = 0; x < n; ++x) {
        const float r = linear[pixels[x].red], g = linear[pixels[x].green], bl = linear[pixels[x].blue];
        const float fx = F((0.4124f * r + 0.3576f * g + 0.1805f * bl) / 0.95047f);
        const float fy = F(0.2126f * r + 0.7152f * g + 0.0722f * bl);
        const float fz = F((0.0193f * r + 0.1192f * g + 0.9505f * bl) / 1.08883f);
        L[x] = units(116 * fy - 16), a[x] = units(500 * (fx - fy)), b[x] = units(200 * (fy - fz));
    }
}

// The sums of each `span` pixels of `row` running along it, into `sums` (span − 1 fewer). The
// three channels in one loop: each sum waits on the one before it, the channels do not.
void SumAcross(const LabRow& row, int32_t span, LabRow& sums) {
    const int32_t *L = row.L.data(), *a = row.a.data(), *b = row.b.data();
    int32_t sumL = 0, sumA = 0, sumB = 0;
    for (int32_t k = 0; k + 1 < span; ++k) {
        sumL += L[k], sumA += a[k], sumB += b[k];
    }
    const std::size_t last = static_cast<std::size_t>(span) - 1;
    for (std::size_t x = 0; x < sums.L.size(); ++x) {
        sumL += L[x + last], sumA += a[x + last], sumB += b[x + last];
        sums.L[x] = sumL, sums.a[x] = sumA, sums.b[x] = sumB;
        sumL -= L[x], sumA -= a[x], sumB -= b[x];
    }
}

// One channel of the window's sums with a row come in and, unless null, one gone. The arrays
// are apart, so that the loop vectorises.
DRAVOLIN_VECTOR_CLONES void MoveChannel(int32_t* __restrict window, const int32_t* __restrict incoming,
                                        const int32_t* __restrict leaving, std::size_t width) {
    if (leaving == nullptr) {
        for (std::size_t x = 0; x < width; ++x) {
            window[x] += incoming[x];
        }
        return;
    }
    for (std::size_t x = 0; x < width; ++x) {
        window[x] += incoming[x] - leaving[x];
    }
}

void Move(LabRow& window, const LabRow& incoming, const LabRow* leaving) {
    MoveChannel(window.L.data(), incoming.L.data(), leaving != nullptr ? leaving->L.data() : nullptr, window.L.size());
    MoveChannel(window.a.data(), incoming.a.data(), leaving != nullptr ? leaving->a.data() : nullptr, window.a.size());
    MoveChannel(window.b.data(), incoming.b.data(), leaving != nullptr ? leaving->b.data() : nullptr, window.b.size());
}

// For each pixel of a row (its colour sums in `sums`), the nearest of the paints (scaled as the
// sums are). The loop runs across the row, a paint at a time, so that it vectorises.
DRAVOLIN_VECTOR_CLONES void ChooseNearest(const LabRow& sums, const std::vector<std::array<float, 3>>& paints,
                                          std::vector<float>& best, std::vector<int32_t>& choice) {
    std::fill(best.begin(), best.end(), std::numeric_limits<float>::max());
    const std::size_t width = best.size();
    const int32_t *rowL = sums.L.data(), *rowA = sums.a.data(), *rowB = sums.b.data();
    float* nearestSoFar = best.data();
    int32_t* chosen = choice.data();
    for (std::size_t p = 0; p < paints.size(); ++p) {
        const auto [L, a, b] = paints[p];
        const auto paint = static_cast<int32_t>(p);
        for (std::size_t x = 0; x < width; ++x) {
            const float dL = static_cast<float>(rowL[x]) - L, da = static_cast<float>(rowA[x]) - a,
                        db = static_cast<float>(rowB[x]) - b;
            const float d = dL * dL + da * da + db * db;
            const float before = nearestSoFar[x];
            const int32_t was = chosen[x];
            chosen[x] = d < before ? paint : was;
            nearestSoFar[x] = std::min(d, before);
        }
    }
}

} // namespace

int32_t BlurReach(double mmPerPixel) {
    if (!(mmPerPixel > 0)) {
        return 1;
    }
    return std::clamp(static_cast<int32_t>(std::lround(0.25 / mmPerPixel)), 1, 16);
}

std::vector<uint8_t> NearestPaints(std::span<const RichPixel> pixels, int32_t width, int32_t height,
                                   const std::vector<Lab>& paints, int32_t reach, ThreadPool* pool, int32_t step) {
    const int32_t pictureWidth = width;
    width = (width + step - 1) / step, height = (height + step - 1) / step;
    static const LabTables tables;
    const int32_t span = 2 * reach + 1;
    const float scale = kLabUnit * static_cast<float>(span * span); // paints against the window's sums
    std::vector<std::array<float, 3>> scaled;
    for (const Lab& paint : paints) {
        scaled.push_back({static_cast<float>(paint.L) * scale, static_cast<float>(paint.a) * scale,
                          static_cast<float>(paint.b) * scale});
    }
    const auto w = static_cast<std::size_t>(width);
    std::vector<uint8_t> nearest(w * static_cast<std::size_t>(height));
    const RowStrips strips(0, height, pool);
    RunTasks(pool, strips.Count(), [&](int strip) {
        std::vector<LabRow> across(static_cast<std::size_t>(span), LabRow(w)); // the window's rows, summed across
        LabRow window(w), row(w + 2 * static_cast<std::size_t>(reach)), incoming(w);
        std::vector<float> best(w);
        std::vector<int32_t> choice(w);
        std::vector<RichPixel> sampled(step > 1 ? w : 0);
        const auto sumAcross = [&](int32_t y, LabRow& sums) {
            const std::size_t sourceRow = static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * step;
            const RichPixel* source = pixels.data() + sourceRow * static_cast<std::size_t>(pictureWidth);
            if (step > 1) {
                for (std::size_t x = 0; x < w; ++x) {
                    sampled[x] = source[x * static_cast<std::size_t>(step)];
                }
                source = sampled.data();
            }
            const auto r = static_cast<std::size_t>(reach);
            LabUnits(source, w, tables, row.L.data() + r, row.a.data() + r, row.b.data() + r);
            for (std::vector<int32_t>* in : {&row.L, &row.a, &row.b}) {
                std::fill_n(in->begin(), r, (*in)[r]); // the edge repeats
                std::fill_n(in->end() - reach, r, (*in)[r + w - 1]);
            }
            SumAcross(row, span, sums);
        };
        const auto slot = [&](int32_t y) -> LabRow& { return across[static_cast<std::size_t>((y % span + span) % span)]; };
        const int32_t first = strips.First(strip);
        for (int32_t y = first - reach; y < first + reach; ++y) {
            sumAcross(y, slot(y));
            Move(window, slot(y), nullptr);
        }
        for (int32_t y = first; y < strips.End(strip); ++y) {
            LabRow& leaving = slot(y + reach); // the row leaving the window, unless it is the first
            sumAcross(y + reach, incoming);
            Move(window, incoming, y > first ? &leaving : nullptr);
            std::swap(leaving, incoming);
            ChooseNearest(window, scaled, best, choice);
            std::copy(choice.begin(), choice.end(), nearest.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w));
        }
    });
    return nearest;
}

std::vector<uint8_t> PaintField(std::span<const RichPixel> pixels, int32_t width, int32_t height,
                                const std::vector<Lab>& paints, int32_t reach, ThreadPool* pool) {
    if (reach < kSampledReach) {
        return NearestPaints(pixels, width, height, paints, reach, pool);
    }
    const std::vector<uint8_t> sampled = NearestPaints(pixels, width, height, paints, reach / 2, pool, 2);
    const auto across = static_cast<std::size_t>((width + 1) / 2);
    std::vector<uint8_t> field(pixels.size());
    const RowStrips strips(0, height, pool);
    RunTasks(pool, strips.Count(), [&](int strip) {
        for (int32_t y = strips.First(strip); y < strips.End(strip); ++y) {
            const uint8_t* from = sampled.data() + static_cast<std::size_t>(y / 2) * across;
            uint8_t* to = field.data() + static_cast<std::size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x) {
                to[x] = from[x / 2];
            }
        }
    });
    return field;
}

} // namespace dravolin
