#pragma once

#include "io/Bitmap.h"
#include "trace/VectorDrawing.h"

namespace dravolin {

// The OutLine's black shapes as smooth filled outlines, traced by libpotrace with nothing left
// out (no speck is dropped). Each group is a shape and the holes right inside it. Throws
// std::bad_alloc when the tracer runs out of memory.
VectorDrawing TraceOutlines(const Bitmap& outLine);

} // namespace dravolin
