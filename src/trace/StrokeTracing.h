#pragma once

#include "io/Bitmap.h"
#include "trace/VectorDrawing.h"

namespace dravolin {

// The OutLine as single strokes: its black pixels thinned to middle lines (ThinToMiddleLines),
// each line drawn once as a path through pixel centres (x + 0.5, y + 0.5). A path runs from a
// line end or junction to the next; a loop without either is one closed path; a lone pixel is a
// dot (a path without segments). Paths are smoothed with their end points pinned, so lines that
// meet still meet, and come back as cubic curves. Each group holds one path.
VectorDrawing TraceSingleStrokes(const Bitmap& outLine);

} // namespace dravolin
