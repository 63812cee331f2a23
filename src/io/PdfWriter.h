#pragma once

#include "io/VectorPage.h"
#include "trace/VectorDrawing.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dravolin {

// Writes the drawing as a one-page PDF laid out as printing lays out the OutLine: the sheet of
// `fit`, the OutLine fitted, centred and turned as `fit` says. Line weights as WriteSvg. The
// page's content is compressed. Gives false when a write came up short; throws std::bad_alloc
// when the compressor runs out of memory.
bool WritePdf(std::FILE* file, const VectorDrawing& drawing, const PageFit& fit,
              double lineWeightMm);

// The drawing operators WritePdf puts on its page (in points, placed as `fit` says).
std::string PdfDrawing(const VectorDrawing& drawing, const PageFit& fit, double lineWeightMm);

// A picture for a page: `rgb` holds 3 bytes a pixel, rows top down.
struct PdfImage {
    int32_t width = 0, height = 0;
    std::string rgb;
};

// A page: its content's operators (in points, y upwards), which draw its images as /Im0, /Im1 …
// (each the unit square, placed by a `cm` before its `Do`).
struct PdfPage {
    std::string content;
    std::vector<PdfImage> images = {};
};

// Writes a PDF of `pages` on sheets of widthMm × heightMm, with Helvetica as font /F1 (WinAnsi).
// `title` is plain ASCII without parentheses or backslashes. Gives false when a write came up
// short.
bool WritePdfPages(std::FILE* file, const std::vector<PdfPage>& pages, double widthMm, double heightMm,
                   const std::string& title);

} // namespace dravolin
