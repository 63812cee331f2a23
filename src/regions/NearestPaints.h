#pragma once

#include "regions/Cielab.h"
#include "segment/RichPixel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dravolin {

class ThreadPool;

// How far a pixel's colour is blurred for choosing its paint: a quarter of a millimetre on the
// page, so that the bands look alike at any resolution.
int32_t BlurReach(double mmPerPixel);

// Each pixel's nearest paint by its colour blurred over the square `reach` pixels around it
// (in CIELAB; rows and columns past the picture's edge repeat it): noise and grain do not break
// a band of one paint into specks, and the bands' borders follow the colours smoothly. In strips
// on the pool, each keeping a window of its rows' sums across. With `step` above 1, of every
// step-th pixel of every step-th row only, as a picture of its own (rows of ⌈width / step⌉).
std::vector<uint8_t> NearestPaints(std::span<const RichPixel> pixels, int32_t width, int32_t height,
                                   const std::vector<Lab>& paints, int32_t reach, ThreadPool* pool, int32_t step = 1);

// The blur's reach from which PaintField samples it.
constexpr int32_t kSampledReach = 4;

// Each pixel's nearest paint, as NearestPaints gives it; a wide blur (reach 4 or more: a large
// picture on its page) is worked out at every second pixel of every second row with half the
// reach, each sample's paint going to the four pixels it stands for. The blurred colours change
// little in two pixels, and the work is a quarter.
std::vector<uint8_t> PaintField(std::span<const RichPixel> pixels, int32_t width, int32_t height,
                                const std::vector<Lab>& paints, int32_t reach, ThreadPool* pool);

} // namespace dravolin
