/*
 * Turns a sheet and a pixel size into a placement in millimetres: PlaceOnPage decides the turn and
 * offsets in micrometres, the scale is then worked out here, and line weights are later divided by
 * that scale.
 */
#include "io/VectorPage.h"

#include "io/PrintGeometry.h"

#include <algorithm>
#include <cmath>

namespace dravolin {
namespace {

constexpr double kMicrometres = 1000; // PlaceOnPage counts whole units

} // namespace

PageFit FitOnPaper(const Paper& paper, int32_t outLineWidth, int32_t outLineHeight) {
    const double areaWidth = paper.widthMm - paper.leftMm - paper.rightMm;
    const double areaHeight = paper.heightMm - paper.topMm - paper.bottomMm;
    const PrintPlacement placement =
        PlaceOnPage(static_cast<int32_t>(std::lround(areaWidth * kMicrometres)),
                    static_cast<int32_t>(std::lround(areaHeight * kMicrometres)), outLineWidth,
                    outLineHeight);
    // A quarter turn swaps the sides, so both are taken as they lie on the sheet.
    const int32_t across = placement.turned ? outLineHeight : outLineWidth;
    const int32_t down = placement.turned ? outLineWidth : outLineHeight;
    PageFit fit;
    fit.pageWidthMm = paper.widthMm;
    fit.pageHeightMm = paper.heightMm;
    fit.turned = placement.turned;
    // The smaller ratio lets both sides fit: 1000 × 1000 pixels on 210 × 297 mm give min(0.21,
    // 0.297) = 0.21, so 210 × 210 mm.
    fit.mmPerPixel = std::min(areaWidth / across, areaHeight / down);
    fit.widthMm = across * fit.mmPerPixel;
    fit.heightMm = down * fit.mmPerPixel;
    fit.leftMm = paper.leftMm + placement.left / kMicrometres;
    fit.topMm = paper.topMm + placement.top / kMicrometres;
    return fit;
}

double LineWeightInPixels(const PageFit& fit, double lineWeightMm) {
    // At 0.21 mm per pixel, 0.42 mm is 2 pixels. `fit` must be filled in already, as a default one
    // has mmPerPixel 0.
    return lineWeightMm > 0 ? lineWeightMm / fit.mmPerPixel : 1.0;
}

} // namespace dravolin
