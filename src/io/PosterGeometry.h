#pragma once

#include "io/PrintGeometry.h"

#include <cstdint>
#include <vector>

namespace dravolin {

// One sheet of a poster: its place in the grid and where its printable area lies on the whole
// poster, in printer pixels.
struct PosterSheet {
    int32_t row = 0;
    int32_t column = 0;
    int32_t left = 0;
    int32_t top = 0;

    friend bool operator==(const PosterSheet&, const PosterSheet&) = default;
};

// The OutLine printed over rows × columns sheets whose printable areas overlap by `overlap`
// printer pixels: the poster is columns × pageWidth − (columns − 1) × overlap wide (rows alike),
// the OutLine fitted on it as printing fits it on one page.
struct PosterLayout {
    int32_t width = 0;
    int32_t height = 0;
    PrintPlacement placement;
    std::vector<PosterSheet> sheets; // row by row
    // Registration crosses sit this far in from each corner of every sheet: in the middle of the
    // overlap, so the crosses of two neighbours fall on the same place of the poster.
    int32_t markInset = 0;
};

// Page sizes at least 1, rows and columns at least 1, 0 ≤ overlap < both page sizes.
PosterLayout LayOutPoster(int32_t pageWidth, int32_t pageHeight, int32_t rows, int32_t columns,
                          int32_t overlap, int32_t outLineWidth, int32_t outLineHeight);

} // namespace dravolin
