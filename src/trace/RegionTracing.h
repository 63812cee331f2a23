#pragma once

#include "segment/RichPixel.h"
#include "trace/VectorDrawing.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dravolin {

// The regions (the records' groups) as vectors. Each border between two regions, or between a
// region and the picture's edge, runs along the pixels' edges from one junction (where three
// regions meet) to the next; it is traced once, smoothed with its two ends pinned, and both
// regions' closed paths are built from that same curve, so neighbours meet without a seam and
// borders that meet still meet exactly. The drawing's groups are the borders, one path each;
// its fills are each region's paths (a region's holes, where other regions lie inside it, by the
// even-odd rule), in its mean colour. Time and memory grow with the pixels and the border length.
VectorDrawing TraceRegions(std::span<const RichPixel> pixels, int32_t width, int32_t height);

// TraceRegions' borders alone, without the fills.
VectorDrawing TraceRegionBorders(std::span<const RichPixel> pixels, int32_t width, int32_t height);
// The same for regions given as labels by pixel (none of them −1).
VectorDrawing TraceRegionBorders(std::span<const int32_t> labels, int32_t width, int32_t height);

// Each group's mean colour, groups numbered 0 … regions − 1 (an empty one black).
std::vector<FillColour> MeanColours(std::span<const RichPixel> pixels, int32_t regions);
// The same for regions given as labels by pixel.
std::vector<FillColour> MeanColours(std::span<const RichPixel> pixels, std::span<const int32_t> labels,
                                    int32_t regions);

} // namespace dravolin
