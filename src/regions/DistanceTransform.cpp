/*
 * Replaces each value f[q] by the least (q − p)² + f[p] over the line, in time linear in n. A
 * first pass keeps the parabolas that are lowest somewhere, v holding their positions and z the
 * borders between them; a second pass reads the result off. FarthestPixelsBy feeds it squared
 * column distances run by run, reusing the buffers.
 */
#include "regions/DistanceTransform.h"

namespace dravolin {

// The squared distance of f's lower envelope of parabolas (Felzenszwalb and Huttenlocher), in
// place along one line of n values.
void DistanceAlongLine(float* f, std::size_t n, std::vector<float>& d, std::vector<int>& v,
                       std::vector<float>& z) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    d.resize(n);
    v.resize(n);
    z.resize(n + 1);
    int k = 0;
    // Needs n of at least 1.
    v[0] = 0;
    z[0] = -kInfinity;
    z[1] = kInfinity;
    const auto at = [&](std::size_t i) { return f[i]; };
    for (int q = 1; q < static_cast<int>(n); ++q) {
        if (at(static_cast<std::size_t>(q)) == kInfinity) {
            continue;
        }
        // The first finite value replaces the placeholder at 0, so no infinity enters the
        // subtraction below.
        if (at(static_cast<std::size_t>(v[0])) == kInfinity) {
            v[0] = q;
            continue;
        }
        float s = 0;
        for (;;) {
            const int p = v[static_cast<std::size_t>(k)];
            s = ((at(static_cast<std::size_t>(q)) + float(q) * float(q)) - (at(static_cast<std::size_t>(p)) + float(p) * float(p))) /
                (2.0f * float(q - p));
            if (s > z[static_cast<std::size_t>(k)] || k == 0) {
                break;
            }
            // With f = 0, 9, 0, parabola 1 starts at 5 but parabola 2 crosses it at −3, so 1 is
            // dropped; 2 then meets 0 at 1, and the result is 0, 1, 0.
            --k;
        }
        if (s <= z[static_cast<std::size_t>(k)]) {
            v[0] = q; // k == 0 and q's parabola lies under p's everywhere it matters
            continue;
        }
        ++k;
        v[static_cast<std::size_t>(k)] = q;
        z[static_cast<std::size_t>(k)] = s;
        z[static_cast<std::size_t>(k) + 1] = kInfinity;
    }
    if (at(static_cast<std::size_t>(v[0])) == kInfinity) {
        return; // nothing on this line
    }
    k = 0;
    for (int q = 0; q < static_cast<int>(n); ++q) {
        // The last border is infinite, which ends this loop.
        while (z[static_cast<std::size_t>(k) + 1] < float(q)) {
            ++k;
        }
        const int p = v[static_cast<std::size_t>(k)];
        // Written to d because later pixels may still need the old f[p].
        d[static_cast<std::size_t>(q)] = float(q - p) * float(q - p) + at(static_cast<std::size_t>(p));
    }
    for (std::size_t q = 0; q < n; ++q) {
        f[q] = d[q];
    }
}

} // namespace dravolin
