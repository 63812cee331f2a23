#pragma once

#include "io/PaintByNumberWriter.h"
#include "io/PrintGeometry.h"

class QPainter;
class QRect;

namespace dravolin {

// A paint-by-number sheet on paper, as its PDF lays it out: the numbers over the borders, then a
// page of the legend and a small coloured solution.

// Each region's number, upright, centred on its place, sized as the sheet's files size it; the
// borders are drawn at `placement` (turned as it says), `pixelsPerMm` the printer's.
void DrawSheetNumbers(QPainter& painter, const PaintSheet& sheet, const PrintPlacement& placement,
                      double pixelsPerMm);

// The legend (a swatch, the number, the name and the share for each paint used) down the left of
// `page`, and the solution below it, small.
void DrawLegendPage(QPainter& painter, const PaintSheet& sheet, const QRect& page, double pixelsPerMm);

} // namespace dravolin
