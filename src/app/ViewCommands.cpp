// The frame's view: coordinate mapping, layout and scroll bars, compositing, view modes, zoom.

#include "app/MainWindow.h"

#include "app/BusyCursor.h"
#include "app/PictureView.h"
#include "view/ViewLayout.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace dravolin {

// Every resize lays the view out again, after the base class has handled the event.
void TApplicationFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize(this);
}

void TApplicationFrame::FormResize(QObject*) { LayoutView(); }

// With a view area of 500 × 400 and the picture control at (4, 4), the room is 492 × 388. Scroll
// bars are not subtracted here; LayoutView passes their sizes on separately.
QSize TApplicationFrame::RoomForPicture() const {
    // The picture sits 4 pixels in from the view area's left and top; 4 pixels stay free on the
    // right and 8 at the bottom.
    return {viewArea->width() - ZoomedImage->x() - 4, viewArea->height() - ZoomedImage->y() - 8};
}

// Recomputes everything that depends on the window size, the picture size or the zoom. The order
// matters: the area is stored first because ArrangeScrollBars reads it from the fields, and the
// redraw comes last because it depends on the size given to the picture control there.
void TApplicationFrame::LayoutView() {
    const QSize room = RoomForPicture();
    if (!document_.HasPicture()) {
        return;
    }
    const ViewArea area = ComputeViewArea(room.width(), room.height(),
                                          view_.ImageToScreenLength(document_.Width()),
                                          view_.ImageToScreenLength(document_.Height()),
                                          VertScrollBar->width(), HorzScrollBar->height());
    viewAreaWidth = area.width;
    viewAreaHeight = area.height;
    ArrangeScrollBars();
    RedrawView();
}

// Works from the area LayoutView stored, so it must run after that has been brought up to date.
void TApplicationFrame::ArrangeScrollBars() {
    if (!document_.HasPicture()) {
        return;
    }
    ScrollBarInput input;
    input.area = {viewAreaWidth, viewAreaHeight};
    input.scaledWidth = view_.ImageToScreenLength(document_.Width());
    input.scaledHeight = view_.ImageToScreenLength(document_.Height());
    input.vertBarWidth = VertScrollBar->width();
    input.horzBarHeight = HorzScrollBar->height();
    input.thumb = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarSliderMin);
    input.pictureLeft = ZoomedImage->x();
    input.pictureTop = ZoomedImage->y();
    // The origin is kept in picture pixels while the bars count screen pixels, so it is converted
    // here and converted back in the change handlers.
    input.originScreenX = view_.ImageToScreenLength(view_.originX);
    input.originScreenY = view_.ImageToScreenLength(view_.originY);
    // The qualification is needed: inside this method the bare name would find the method itself
    // and not the free function.
    const ViewArrangement arrangement = dravolin::ArrangeScrollBars(input);

    // Setting the range and position may move a bar, whose change handler then moves the
    // origin and redraws, as dragging it would.
    const auto apply = [](QScrollBar* bar, const ScrollBarPlacement& place, bool vertical) {
        // A hidden bar keeps its old range and value, so code that moves the bars has to test for
        // visibility first, as ScrollViewBy does.
        if (!place.visible) {
            bar->hide();
            return;
        }
        // The range goes first because Qt clamps the value to it: with an old maximum of 100, a
        // new position of 300 would stop at 100.
        bar->setMinimum(place.minimum);
        bar->setMaximum(place.maximum);
        bar->setValue(place.position);
        if (vertical) {
            bar->setGeometry(place.left, place.top, bar->width(), place.length);
        } else {
            bar->setGeometry(place.left, place.top, place.length, bar->height());
        }
        bar->setSingleStep(std::max(place.smallChange, 1));
        // Qt has one page value for the thumb's share and the page step: the thumb wins.
        bar->setPageStep(place.pageSize);
        // The page step that was asked for is kept as a dynamic property, since the bar's own page
        // step now holds the thumb size.
        bar->setProperty("largeChange", place.largeChange);
        bar->show();
    };
    apply(VertScrollBar, arrangement.vertical, true);
    apply(HorzScrollBar, arrangement.horizontal, false);
    ZoomedImage->resize(arrangement.pictureWidth, arrangement.pictureHeight);
    RaiseHandlerFailure();
}

// Runs for a drag and for a value set by code alike. It turns the bar's screen pixels into a
// picture origin at the current zoom, so the zoom must already be the new one when a bar is moved.
void TApplicationFrame::HorzScrollBarChange(QObject*) {
    view_.originX = view_.zoom.ScreenToImage(HorzScrollBar->value(), 0);
    RedrawView();
}

void TApplicationFrame::VertScrollBarChange(QObject*) {
    view_.originY = view_.zoom.ScreenToImage(VertScrollBar->value(), 0);
    RedrawView();
}

// Asks for one picture pixel more than there is in both directions; RedrawViewRect cuts the excess
// off.
void TApplicationFrame::RedrawView() {
    if (!document_.colorImage()) {
        return;
    }
    RedrawViewRect(0, 0, view_.ImageToScreenLength(document_.Width() + 1),
                   view_.ImageToScreenLength(document_.Height() + 1));
}

// Repaints one picture pixel more than the radius on all sides: a brush of radius 3 at x = 50
// covers 46 to 54 before conversion to screen pixels.
void TApplicationFrame::RedrawBrushArea(int x, int y, int radius) {
    RedrawViewRect(view_.ImageToScreenX(x - radius - 1), view_.ImageToScreenY(y - radius - 1),
                   view_.ImageToScreenX(x + radius + 1), view_.ImageToScreenY(y + radius + 1));
}

// Composes one rectangle of the view and hands it to the picture control; the other redraw methods
// end here. The bounds are screen pixels and inclusive, so in a view 300 wide a right edge of 400
// is cut to 299.
void TApplicationFrame::RedrawViewRect(int left, int top, int right, int bottom) {
    if (!document_.HasPicture() || left > right || top > bottom || !document_.colorImage()) {
        return;
    }
    const int width = document_.Width();
    const int height = document_.Height();
    // The view is no larger than the scaled picture, so a small picture does not fill the whole
    // control.
    const int viewWidth = std::min(ZoomedImage->width(), view_.ImageToScreenLength(width));
    const int viewHeight = std::min(ZoomedImage->height(), view_.ImageToScreenLength(height));
    // The bitmap is created once and then resized in place. The control paints from a pointer to
    // it, so it has to stay at the same address.
    if (!viewImage) {
        viewImage.emplace(viewWidth, viewHeight);
    } else {
        viewImage->Resize(viewWidth, viewHeight);
    }
    const ScreenRect rect{std::max(left, 0), std::max(top, 0), std::min(right, viewWidth - 1),
                          std::min(bottom, viewHeight - 1)};
    // The corrected origin is stored before composing, so that later conversions between screen
    // and picture agree with what is on screen.
    const ViewOrigin origin = KeepOriginInsideImage({view_.originX, view_.originY}, view_.zoom,
                                                    rect.right, rect.bottom, width, height);
    view_.originX = origin.x;
    view_.originY = origin.y;
    // The outline is brought up to date before its slot is read below. The picture-alone mode
    // skips that work.
    if (viewMode != vmImageAlone) {
        document_.EnsureOutLineImage();
    }
    const BitmapSlot& outLine = document_.outLineImage();
    const bool colours = viewMode == vmColours;
    // The colours mode brings its own picture and outline. The other modes use the document's,
    // with a null outline while its slot is empty.
    ComposeViewRect(*viewImage, rect, viewMode, colours ? document_.ColoursImage() : &*document_.colorImage(),
                    colours ? document_.ColoursOutLine() : outLine ? &*outLine : nullptr, view_.zoom, origin);
    // QRect built from two corners includes both, which matches the inclusive bounds: 0 to 299 is
    // 300 pixels wide.
    ZoomedImage->ShowPicture(&*viewImage, QRect(QPoint(rect.left, rect.top),
                                                QPoint(rect.right, rect.bottom)));
}

void TApplicationFrame::SelectViewMode(ViewMode mode, QAction* action) {
    if (viewMode == mode) {
        return;
    }
    viewMode = mode;
    RedrawView();
    // The toolbar buttons follow their actions' check state.
    for (QAction* each : {ViewSelectImageAlone, ViewSelectImageWithOutLine, ViewSelectOutLineAlone, ViewSelectColours}) {
        each->setChecked(each == action);
    }
}

void TApplicationFrame::ViewSelectColoursExecute(QObject*) {
    const BusyCursor busy(GrowthTakesLong(document_)); // a sheet is made when first shown
    SelectViewMode(vmColours, ViewSelectColours);
}

void TApplicationFrame::ViewSelectImageAloneExecute(QObject*) {
    SelectViewMode(vmImageAlone, ViewSelectImageAlone);
}

void TApplicationFrame::ViewSelectImageWithOutLineExecute(QObject*) {
    SelectViewMode(vmImageWithOutLine, ViewSelectImageWithOutLine);
}

void TApplicationFrame::ViewSelectOutLineAloneExecute(QObject*) {
    SelectViewMode(vmOutLineAlone, ViewSelectOutLineAlone);
}

// The smaller of the control and the scaled picture: a picture 300 wide in a control of 500 gives
// 300, so the centre is taken from the picture and not from the empty space.
int TApplicationFrame::VisibleWidth() const {
    return std::min(ZoomedImage->width(), view_.ImageToScreenLength(document_.Width()));
}

int TApplicationFrame::VisibleHeight() const {
    return std::min(ZoomedImage->height(), view_.ImageToScreenLength(document_.Height()));
}

// Leaves x and y untouched without a picture, so the caller must set them beforehand, as StepZoom
// does.
void TApplicationFrame::GetViewCenter(int& x, int& y) {
    if (!document_.HasPicture()) {
        return;
    }
    x = view_.ScreenToImageX(VisibleWidth() / 2);
    y = view_.ScreenToImageY(VisibleHeight() / 2);
}

void TApplicationFrame::CenterViewOn(int x, int y) {
    if (!document_.HasPicture()) {
        return;
    }
    // Moves the origin by the distance between the wanted point and the present centre: with
    // origin 100 and centre 150, asking for 180 gives 130. Nothing is drawn here, and only the
    // lower limit of 0 is applied; the caller lays out the view afterwards.
    view_.originX = std::max(view_.originX + x - view_.ScreenToImageX(VisibleWidth() / 2), 0);
    view_.originY = std::max(view_.originY + y - view_.ScreenToImageY(VisibleHeight() / 2), 0);
}

// The centre has to be read under the old zoom and restored under the new one, so the zoom changes
// between the two calls. Without a picture, just the zoom and its label change.
void TApplicationFrame::StepZoom(Zoom next) {
    int x = 0, y = 0;
    GetViewCenter(x, y);
    view_.zoom = next;
    CenterViewOn(x, y);
    LayoutView();
    ShowZoomPercent();
}

void TApplicationFrame::ZoomAtPoint(bool in, QPoint at) {
    if (!document_.HasPicture()) {
        return;
    }
    // The picture point under the pointer must be found before the zoom changes, as the conversion
    // uses the current zoom.
    const int x = view_.ScreenToImageX(at.x());
    const int y = view_.ScreenToImageY(at.y());
    const Zoom next = in ? view_.zoom.In() : view_.zoom.Out();
    view_.zoom = next;
    // The same image point under the pointer, as far as the scroll range allows.
    view_.originX = std::max(x - next.ScreenToImage(at.x(), 0), 0);
    // If the pointer is at 200 and the new zoom shows 2 screen pixels per picture pixel, 100
    // picture pixels lie before it; to keep point 150 there the origin becomes 50. A negative
    // result is held at 0.
    view_.originY = std::max(y - next.ScreenToImage(at.y(), 0), 0);
    LayoutView();
    ShowZoomPercent();
}

// Moves the bars and not the origin: their change handlers update the origin and redraw, and Qt
// stops the value at the ends of the range. An axis whose bar is hidden does not scroll.
void TApplicationFrame::ScrollViewBy(QPoint pixels) {
    if (!document_.HasPicture()) {
        return;
    }
    if (HorzScrollBar->isVisible()) {
        HorzScrollBar->setValue(HorzScrollBar->value() + pixels.x());
    }
    if (VertScrollBar->isVisible()) {
        VertScrollBar->setValue(VertScrollBar->value() + pixels.y());
    }
}

// Acts on both axes, so the view goes to the top left or the bottom right corner as far as bars
// are shown.
void TApplicationFrame::ScrollViewToEnd(bool last) {
    for (QScrollBar* bar : {HorzScrollBar, VertScrollBar}) {
        if (document_.HasPicture() && bar->isVisible()) {
            bar->setValue(last ? bar->maximum() : bar->minimum());
        }
    }
}

void TApplicationFrame::ZoomIn() { StepZoom(view_.zoom.In()); }
void TApplicationFrame::ZoomOut() { StepZoom(view_.zoom.Out()); }

void TApplicationFrame::ShowZoomPercent() {
    ZoomPanel->setText(tr("Zoom: %1%").arg(view_.zoom.Percent()));
}

void TApplicationFrame::ViewZoomToFitExecute(QObject*) {
    if (!document_.HasPicture()) {
        return;
    }
    // The room is measured without scroll bars because a picture that fits needs none.
    const QSize room = RoomForPicture(); // where no scroll bar is needed
    StepZoom(FitZoom(document_.Width(), document_.Height(), room.width(), room.height()));
}

// A default-constructed Zoom stands for actual size, and going through StepZoom keeps the centre
// of the view in place.
void TApplicationFrame::ViewActualSizeExecute(QObject*) { StepZoom(Zoom{}); }

void TApplicationFrame::ZoomZoomInExecute(QObject*) { ZoomIn(); }
void TApplicationFrame::ZoomZoomOutExecute(QObject*) { ZoomOut(); }

} // namespace dravolin
