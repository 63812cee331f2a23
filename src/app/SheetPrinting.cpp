/*
 * Paints the two parts of a paint-by-number sheet that go on top of or after its borders: the
 * region numbers, and a page with the legend and the solution. Both functions work in printer
 * pixels, turning millimetres into them with pixelsPerMm, and both save and restore the painter so
 * the caller's pen, brush and font survive. They start no new page themselves; the painter must
 * already be on the right one.
 */
#include "app/SheetPrinting.h"

#include "app/BitmapImage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRect>

#include <cmath>

namespace dravolin {

namespace {

constexpr double kLegendRowMm = 8;
constexpr double kInsetMm = 5;

} // namespace

void DrawSheetNumbers(QPainter& painter, const PaintSheet& sheet, const PrintPlacement& placement,
                      double pixelsPerMm) {
    const int32_t width = sheet.width;
    // On a turned sheet the picture's height runs across the paper. A 600 × 400 picture turned
    // onto a placement 2000 printer pixels wide gives 2000 / 400 = 5 printer pixels per picture
    // pixel.
    const double across = placement.turned ? sheet.height : width;
    const double scale = placement.width / across; // printer pixels per picture pixel
    const double mmPerPixel = scale / pixelsPerMm;
    const double clearanceMm = PaintByNumberOptions{}.clearanceMm;
    painter.save();
    painter.setPen(QColor(51, 51, 51));
    QFont font(QStringLiteral("Sans"));
    for (std::size_t r = 0; r < sheet.sheet.places.size(); ++r) {
        const NumberPlace& place = sheet.sheet.places[r];
        // A quarter turn counter-clockwise takes (x, y) to (y, width − x).
        const double x = placement.turned ? place.y : place.x;
        // With a width of 600, the top right corner (600, 0) lands at (0, 0), the top left of the
        // turned sheet.
        const double y = placement.turned ? width - place.x : place.y;
        const double size = NumberSizeMm(sheet.sheet, mmPerPixel, r, clearanceMm) * pixelsPerMm;
        // Qt accepts only pixel sizes above zero, so a tiny region still gets a size of 1.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
        painter.setFont(font);
        // Paints are indexed from 0 but numbered from 1 on paper.
        const QString number = QString::number(sheet.sheet.paintOf[r] + 1);
        // Text is drawn from the left end of its baseline, so half its width is taken off to
        // centre it on the place.
        const double advance = QFontMetricsF(font).horizontalAdvance(number);
        // Digits stand about 0.72 of the size tall: the baseline 0.36 below the centre.
        painter.drawText(QPointF(placement.left + x * scale - advance / 2, placement.top + y * scale + 0.36 * size),
                         number);
    }
    painter.restore();
}

// Positions count from the painter's origin and only the size of the page is read, so the origin
// has to be the page's top left corner. At 10 pixels per millimetre a row is 80 and the inset 50,
// which puts the first swatch at 50 + 120 = 170.
void DrawLegendPage(QPainter& painter, const PaintSheet& sheet, const QRect& page, double pixelsPerMm) {
    const double row = kLegendRowMm * pixelsPerMm;
    const double inset = kInsetMm * pixelsPerMm;
    painter.save();
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(static_cast<int>(std::lround(0.6 * row)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(inset, inset + 0.7 * row), QObject::tr("Paints"));
    font.setPixelSize(static_cast<int>(std::lround(0.45 * row)));
    painter.setFont(font);
    const std::vector<LegendRow> legend = LegendOf(sheet.sheet);
    double y = inset + 1.5 * row;
    for (const LegendRow& line : legend) {
        const auto& rgb = line.paint->rgb;
        painter.setBrush(QColor(rgb[0], rgb[1], rgb[2]));
        painter.drawRect(QRectF(inset, y, 1.5 * row, 0.8 * row));
        painter.drawText(QPointF(inset + 2 * row, y + 0.6 * row),
                         QStringLiteral("%1   %2   %3")
                             .arg(line.number)
                             .arg(QString::fromStdString(line.paint->name), QString::fromStdString(line.share)));
        y += row;
    }
    // The solution, as large as the rest of the page holds, at most two fifths of its width.
    const QImage solution = ImageOf(SheetSolution(sheet));
    // The loop leaves y just below the last row, and one more row is kept as a gap. A long legend
    // can make the height zero or negative, and then the solution is left out.
    const QRectF room(inset, y + row, page.width() - 2 * inset, page.height() - y - row - inset);
    if (room.width() > 0 && room.height() > 0) {
        // The smallest of the three factors keeps the proportions and stays inside every limit.
        // For an 800 × 600 solution on a page 2000 wide with room 1900 × 300, they are 1, 2.375
        // and 0.5, so it is drawn 400 × 300.
        const double fit = std::min({0.4 * page.width() / solution.width(), room.width() / solution.width(),
                                     room.height() / solution.height()});
        const QSizeF size(solution.width() * fit, solution.height() * fit);
        painter.drawImage(QRectF(QPointF(room.left() + (room.width() - size.width()) / 2, room.top()), size), solution);
    }
    painter.restore();
}

} // namespace dravolin
