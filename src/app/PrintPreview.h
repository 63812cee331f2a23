#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace dravolin {

// What File > Print Preview… prints besides the printer's own settings.
struct PrintOptions {
    double lineWeightMm = 0; // 0: as traced; else every line at least this thick on paper
    int rows = 1;            // a poster over rows × columns sheets; 1 × 1: one page
    int columns = 1;
};

inline constexpr int kPosterLargest = 10;     // rows or columns
inline constexpr double kPosterOverlapMm = 10; // what neighbouring sheets share

using PaintPages = std::function<void(QPrinter& printer, const PrintOptions& options)>;

// Qt's print preview of `paint`'s pages on `printer`, with the page setup, the orientation, the
// line weight and the poster grid beside it; printing from it prints on `printer` (or into a PDF
// file chosen in the print dialog). `options` keeps what was chosen.
void RunPrintPreview(QWidget* parent, QPrinter& printer, PrintOptions& options, const PaintPages& paint);

} // namespace dravolin
