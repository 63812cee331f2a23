#pragma once

#include "io/VectorPage.h"
#include "trace/VectorDrawing.h"

#include <cstdio>

namespace dravolin {

// Writes the drawing as an SVG file whose viewBox is the OutLine's pixel grid (0 0 width height)
// and whose width and height, in millimetres, are its size as fitted on the page (`fit`, never
// turned here). Outlines are filled, thickened by a stroke when `lineWeightMm` is wider than a
// pixel; strokes are drawn at `lineWeightMm` (0: one OutLine pixel). Gives false when a write
// came up short.
bool WriteSvg(std::FILE* file, const VectorDrawing& drawing, const PageFit& fit,
              double lineWeightMm);

} // namespace dravolin
