/*
 * Works out a poster's size from the steps between neighbouring sheets, fits the OutLine on the
 * whole of it as on one large page, then lists the sheets row by row.
 */
#include "io/PosterGeometry.h"

namespace dravolin {

PosterLayout LayOutPoster(int32_t pageWidth, int32_t pageHeight, int32_t rows, int32_t columns,
                          int32_t overlap, int32_t outLineWidth, int32_t outLineHeight) {
    PosterLayout poster;
    // Pages 1000 wide that overlap by 100 give a step of 900: three columns start at 0, 900 and
    // 1800, and the poster is 2800 wide.
    const int32_t stepX = pageWidth - overlap;
    const int32_t stepY = pageHeight - overlap;
    poster.width = columns * stepX + overlap;
    poster.height = rows * stepY + overlap;
    poster.placement = PlaceOnPage(poster.width, poster.height, outLineWidth, outLineHeight);
    poster.markInset = overlap / 2;
    poster.sheets.reserve(static_cast<std::size_t>(rows) * columns);
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            poster.sheets.push_back({row, column, column * stepX, row * stepY});
        }
    }
    return poster;
}

} // namespace dravolin
