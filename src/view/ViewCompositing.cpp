/*
 * Composes a screen rectangle from one or two images at a given zoom and origin. ComposeViewRect
 * picks the sources by mode and maps each screen row to an image row, and ComposeRow fills it
 * while a ColumnWalk steps through the columns. Nothing here checks source bounds while composing,
 * so the origin should first go through KeepOriginInsideImage.
 */
#include "view/ViewCompositing.h"

#include <cstring>

namespace dravolin {

namespace {

// Walks the image columns of a screen row: magnifying repeats a column `factor` times,
// reducing skips `factor` columns at a time. Avoids a division per pixel.
class ColumnWalk {
  public:
    // The phase lets a row start inside a repeated column: with factor 4, left 10 and origin 5 it
    // starts at column 7, phase 2, and gives 7, 7, 8, 8, 8, 8.
    ColumnWalk(Zoom zoom, int32_t left, int32_t originX)
        : zoom_(zoom), column_(zoom.ScreenToImage(left, originX)),
          phase_(zoom.magnifies ? left % zoom.factor : 0) {}

    int32_t Column() const { return column_; }

    void Next() {
        if (!zoom_.magnifies) {
            column_ += zoom_.factor;
        } else if (++phase_ == zoom_.factor) {
            phase_ = 0;
            ++column_;
        }
    }

  private:
    Zoom zoom_;
    int32_t column_;
    int32_t phase_;
};

void ComposeRow(uint8_t* target, int32_t count, const uint8_t* first, const uint8_t* second,
                ColumnWalk walk) {
    for (int32_t i = 0; i < count; ++i, target += 3, walk.Next()) {
        const uint8_t* a = first + 3 * walk.Column();
        if (second == nullptr) {
            std::memcpy(target, a, 3);
            continue;
        }
        const uint8_t* b = second + 3 * walk.Column();
        // White (255) keeps the other source's byte and black (0) wins.
        target[0] = a[0] & b[0];
        target[1] = a[1] & b[1];
        target[2] = a[2] & b[2];
    }
}

} // namespace

ViewOrigin KeepOriginInsideImage(ViewOrigin origin, Zoom zoom, int32_t right, int32_t bottom,
                                 int32_t width, int32_t height) {
    // At one screen pixel per image pixel, right 49 and origin 60 reach column 109; in an image
    // 100 wide that is 10 too far, so the origin becomes 50.
    const int32_t excessX = zoom.ScreenToImage(right, origin.x) - (width - 1);
    if (excessX > 0) {
        origin.x -= excessX;
    }
    const int32_t excessY = zoom.ScreenToImage(bottom, origin.y) - (height - 1);
    if (excessY > 0) {
        origin.y -= excessY;
    }
    return origin;
}

void ComposeViewRect(Bitmap& view, ScreenRect rect, ViewMode mode, const Bitmap* colour,
                     const Bitmap* outLine, Zoom zoom, ViewOrigin origin) {
    if (rect.IsEmpty()) {
        return;
    }
    const Bitmap* first = mode == vmOutLineAlone ? outLine : colour;
    const Bitmap* second = mode == vmImageWithOutLine || mode == vmColours ? outLine : nullptr;
    const int32_t count = rect.right - rect.left + 1;
    // ComposeRow takes the walk by value, so each row starts again at the left column.
    const ColumnWalk walk(zoom, rect.left, origin.x);
    for (int32_t r = rect.top; r <= rect.bottom; ++r) {
        const int32_t row = zoom.ScreenToImage(r, origin.y);
        ComposeRow(view.ScanLine(r) + 3 * rect.left, count, first->ScanLine(row),
                   second != nullptr ? second->ScanLine(row) : nullptr, walk);
    }
}

} // namespace dravolin
