#pragma once

#include <cstdint>

namespace dravolin {

// A sheet of paper and the margins a printer cannot reach, in millimetres.
struct Paper {
    double widthMm = 210;
    double heightMm = 297;
    double leftMm = 0, topMm = 0, rightMm = 0, bottomMm = 0;
};

// Where a vector OutLine goes on the sheet, fitted and turned as printing does (PlaceOnPage on
// the area inside the margins). Lengths in millimetres from the sheet's top-left corner;
// `widthMm` × `heightMm` is the OutLine as placed, turned when `turned`.
struct PageFit {
    double pageWidthMm = 0, pageHeightMm = 0;
    bool turned = false; // a quarter turn counter-clockwise
    double leftMm = 0, topMm = 0, widthMm = 0, heightMm = 0;
    double mmPerPixel = 0; // the size of one OutLine pixel on the sheet
};

// Fits an OutLine of outLineWidth × outLineHeight pixels (both at least 1) on `paper`, whose
// area inside the margins is at least a micrometre each way.
PageFit FitOnPaper(const Paper& paper, int32_t outLineWidth, int32_t outLineHeight);

// A line weight in OutLine pixels: `lineWeightMm` on the sheet, or one pixel for 0 (as traced).
double LineWeightInPixels(const PageFit& fit, double lineWeightMm);

} // namespace dravolin
