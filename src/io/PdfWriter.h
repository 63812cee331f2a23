#pragma once

#include "io/VectorPage.h"
#include "trace/VectorDrawing.h"

#include <cstdio>

namespace dravolin {

// Writes the drawing as a one-page PDF laid out as printing lays out the OutLine: the sheet of
// `fit`, the OutLine fitted, centred and turned as `fit` says. Line weights as WriteSvg. The
// page's content is compressed. Gives false when a write came up short; throws std::bad_alloc
// when the compressor runs out of memory.
bool WritePdf(std::FILE* file, const VectorDrawing& drawing, const PageFit& fit,
              double lineWeightMm);

} // namespace dravolin
