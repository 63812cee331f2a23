// The frame's view: coordinate mapping, layout and scroll bars, compositing, view modes, zoom.

#include "app/DravolinMainForm.h"
#include "view/PictureView.h"
#include "view/ViewLayout.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace dravolin {

// Scales a length only. The mappings below that take an origin also count from the image pixel
// shown at the view's left or top edge.
int TApplicationFrame::ImageToScreenLength(int length) const {
    return CurrentZoom().ImageToScreenLength(length);
}
int TApplicationFrame::ScreenToImage(int s, int origin) const {
    return CurrentZoom().ScreenToImage(s, origin);
}
int TApplicationFrame::ScreenToImageX(int x) const { return ScreenToImage(x, viewOriginX); }
int TApplicationFrame::ScreenToImageY(int y) const { return ScreenToImage(y, viewOriginY); }
int TApplicationFrame::ImageToScreen(int i, int origin) const {
    return CurrentZoom().ImageToScreen(i, origin);
}
int TApplicationFrame::ImageToScreenX(int x) const { return ImageToScreen(x, viewOriginX); }
int TApplicationFrame::ImageToScreenY(int y) const { return ImageToScreen(y, viewOriginY); }

void TApplicationFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize(this);
}

void TApplicationFrame::FormResize(QObject*) { LayoutView(); }

// Measures the free room, stores the capped area for ArrangeScrollBars and redraws last, because
// RedrawViewRect depends on the control size that ArrangeScrollBars sets.
void TApplicationFrame::LayoutView() {
    // The picture sits 4 pixels in from the view area's left and top; 4 pixels stay free on the
    // right and 8 at the bottom.
    const int availableWidth = viewArea->width() - ZoomedImage->x() - 4;
    // In a view area 600 high with the picture at 4, 588 pixels remain.
    const int availableHeight = viewArea->height() - ZoomedImage->y() - 8;
    if (!imageLoaded || !colorImage) {
        return;
    }
    const ViewArea area = ComputeViewArea(availableWidth, availableHeight,
                                          ImageToScreenLength(colorImage->Width()),
                                          ImageToScreenLength(colorImage->Height()),
                                          VertScrollBar->width(), HorzScrollBar->height());
    viewAreaWidth = area.width;
    viewAreaHeight = area.height;
    ArrangeScrollBars();
    RedrawView();
}

// Gathers sizes and origin in screen pixels, lets the free function of the same name work out the
// arrangement, and applies it to the widgets.
void TApplicationFrame::ArrangeScrollBars() {
    if (!imageLoaded) {
        return;
    }
    ScrollBarInput input;
    input.area = {viewAreaWidth, viewAreaHeight};
    input.scaledWidth = ImageToScreenLength(colorImage->Width());
    input.scaledHeight = ImageToScreenLength(colorImage->Height());
    input.vertBarWidth = VertScrollBar->width();
    input.horzBarHeight = HorzScrollBar->height();
    // The style's shortest slider becomes the lower limit of the page size.
    input.thumb = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarSliderMin);
    input.pictureLeft = ZoomedImage->x();
    input.pictureTop = ZoomedImage->y();
    input.originScreenX = ImageToScreenLength(viewOriginX);
    input.originScreenY = ImageToScreenLength(viewOriginY);
    // The qualifier is needed: inside this method the plain name finds the member, not the free
    // function.
    const ViewArrangement arrangement = dravolin::ArrangeScrollBars(input);

    // Setting the range and position may move a bar, whose change handler then moves the
    // origin and redraws, as dragging it would.
    const auto apply = [](QScrollBar* bar, const ScrollBarPlacement& place, bool vertical) {
        if (!place.visible) {
            // The origin is left alone here; the redraw that follows in LayoutView pulls it back
            // if it lies too far right or down.
            bar->hide();
            return;
        }
        // The range comes before the value because Qt clamps the value to it: with an old maximum
        // of 100, a position of 250 set first would end at 100.
        bar->setMinimum(place.minimum);
        bar->setMaximum(place.maximum);
        bar->setValue(place.position);
        if (vertical) {
            bar->setGeometry(place.left, place.top, bar->width(), place.length);
        } else {
            bar->setGeometry(place.left, place.top, place.length, bar->height());
        }
        // PlaceBar gives a tenth of the visible length, which is 0 below 10 pixels; the arrows
        // would then do nothing.
        bar->setSingleStep(std::max(place.smallChange, 1));
        // Qt has one page value for the thumb's share and the page step: the thumb wins.
        bar->setPageStep(place.pageSize);
        bar->setProperty("largeChange", place.largeChange);
        bar->show();
    };
    apply(VertScrollBar, arrangement.vertical, true);
    apply(HorzScrollBar, arrangement.horizontal, false);
    // Redraws set off by the bars above still saw the old size, so the picture needs another
    // redraw after this.
    ZoomedImage->resize(arrangement.pictureWidth, arrangement.pictureHeight);
    RaiseHandlerFailure();
}

// The bar counts screen pixels, the origin image pixels. At a magnification of 4, the values 8 to
// 11 all give origin 2, so the view moves by whole image pixels.
void TApplicationFrame::HorzScrollBarChange(QObject*) {
    viewOriginX = ScreenToImage(HorzScrollBar->value(), 0);
    RedrawView();
}

void TApplicationFrame::VertScrollBarChange(QObject*) {
    viewOriginY = ScreenToImage(VertScrollBar->value(), 0);
    RedrawView();
}

void TApplicationFrame::RedrawView() {
    if (!colorImage) {
        return;
    }
    // Reaches past the right and bottom of the image; RedrawViewRect cuts it to the view.
    RedrawViewRect(0, 0, ImageToScreenLength(colorImage->Width() + 1),
                   ImageToScreenLength(colorImage->Height() + 1));
}

// Takes image coordinates. The extra pixel matters when magnified: the right and bottom bounds map
// to the start of an image pixel, so without it the last brush pixel would be repainted only in
// part. For x = 50 and radius 3 the columns run from 46 to 54.
void TApplicationFrame::RedrawBrushArea(int x, int y, int radius) {
    RedrawViewRect(ImageToScreenX(x - radius - 1), ImageToScreenY(y - radius - 1),
                   ImageToScreenX(x + radius + 1), ImageToScreenY(y + radius + 1));
}

// Every redraw here ends in this method. It cuts the inclusive screen rectangle to the view,
// corrects the origin, composes the pixels into viewImage and has the control repaint them.
void TApplicationFrame::RedrawViewRect(int left, int top, int right, int bottom) {
    if (!imageLoaded || left > right || top > bottom || !colorImage) {
        return;
    }
    const int width = colorImage->Width();
    const int height = colorImage->Height();
    // The view bitmap is no larger than the control or the scaled image, which keeps the composed
    // pixels inside the sources.
    const int viewWidth = std::min(ZoomedImage->width(), ImageToScreenLength(width));
    const int viewHeight = std::min(ZoomedImage->height(), ImageToScreenLength(height));
    if (!viewImage) {
        viewImage.emplace(viewWidth, viewHeight);
    } else {
        viewImage->Resize(viewWidth, viewHeight);
    }
    // A rectangle wholly outside the view comes out with right below left or bottom below top;
    // ComposeViewRect then does nothing.
    const ScreenRect rect{std::max(left, 0), std::max(top, 0), std::min(right, viewWidth - 1),
                          std::min(bottom, viewHeight - 1)};
    const ViewOrigin origin = KeepOriginInsideImage({viewOriginX, viewOriginY}, CurrentZoom(),
                                                    rect.right, rect.bottom, width, height);
    // Stored back so that later mappings between screen and image agree with what is drawn.
    viewOriginX = origin.x;
    viewOriginY = origin.y;
    // Without an OutLine, vmOutLineAlone would give ComposeViewRect a null source.
    if (viewMode != vmImageAlone && !outLineImage) {
        MakeWhiteBitmap(outLineImage, width, height);
    }
    ComposeViewRect(*viewImage, rect, viewMode, &*colorImage,
                    outLineImage ? &*outLineImage : nullptr, CurrentZoom(), origin);
    // QRect built from two corner points includes both, just as ScreenRect does; a width and
    // height would each need one more.
    ZoomedImage->ShowPicture(&*viewImage, QRect(QPoint(rect.left, rect.top),
                                                QPoint(rect.right, rect.bottom)));
}

// The mode is set before the redraw, which reads it. Without an image nothing is drawn, but the
// choice is kept.
void TApplicationFrame::SelectViewMode(ViewMode mode, QAction* action) {
    if (viewMode == mode) {
        return;
    }
    viewMode = mode;
    RedrawView();
    // The toolbar buttons follow their actions' check state.
    for (QAction* each : {ViewSelectImageAlone, ViewSelectImageWithOutLine, ViewSelectOutLineAlone}) {
        // setChecked emits toggled but not triggered.
        each->setChecked(each == action);
    }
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

// The same limit as the view bitmap's width in RedrawViewRect. It reads colorImage, so callers
// check imageLoaded first.
int TApplicationFrame::VisibleWidth() const {
    return std::min(ZoomedImage->width(), ImageToScreenLength(colorImage->Width()));
}

int TApplicationFrame::VisibleHeight() const {
    return std::min(ZoomedImage->height(), ImageToScreenLength(colorImage->Height()));
}

// Leaves x and y untouched without an image, so the caller has to set them beforehand.
void TApplicationFrame::GetViewCenter(int& x, int& y) {
    if (!imageLoaded) {
        return;
    }
    x = ScreenToImageX(VisibleWidth() / 2);
    y = ScreenToImageY(VisibleHeight() / 2);
}

// Moves the origin by the distance between the wanted and the present centre: origin 100, centre
// 180 and wanted 150 give 70. Only the lower limit is kept here, and nothing is drawn; LayoutView
// has to follow.
void TApplicationFrame::CenterViewOn(int x, int y) {
    if (!imageLoaded) {
        return;
    }
    viewOriginX = std::max(viewOriginX + x - ScreenToImageX(VisibleWidth() / 2), 0);
    viewOriginY = std::max(viewOriginY + y - ScreenToImageY(VisibleHeight() / 2), 0);
}

// The centre is read under the old zoom and restored under the new one, so the two fields must
// change between those calls. Without an image the zoom still changes.
void TApplicationFrame::StepZoom(Zoom next) {
    int x = 0, y = 0;
    GetViewCenter(x, y);
    zoomMagnifies = next.magnifies;
    zoomFactor = next.factor;
    CenterViewOn(x, y);
    LayoutView();
    ShowZoomPercent();
}

void TApplicationFrame::ZoomAtPoint(bool in, QPoint at) {
    if (!imageLoaded) {
        return;
    }
    // Must be read before the zoom fields change, as the mapping uses the current zoom.
    const int x = ScreenToImageX(at.x());
    const int y = ScreenToImageY(at.y());
    const Zoom next = in ? CurrentZoom().In() : CurrentZoom().Out();
    zoomMagnifies = next.magnifies;
    zoomFactor = next.factor;
    // The same image point under the pointer, as far as the scroll range allows.
    viewOriginX = std::max(x - next.ScreenToImage(at.x(), 0), 0);
    viewOriginY = std::max(y - next.ScreenToImage(at.y(), 0), 0);
    LayoutView();
    ShowZoomPercent();
}

// Goes through the bars, so that their range limits the move and their change handlers shift the
// origin and redraw. A hidden bar has nothing to scroll.
void TApplicationFrame::ScrollViewBy(QPoint pixels) {
    if (!imageLoaded) {
        return;
    }
    if (HorzScrollBar->isVisible()) {
        HorzScrollBar->setValue(HorzScrollBar->value() + pixels.x());
    }
    if (VertScrollBar->isVisible()) {
        VertScrollBar->setValue(VertScrollBar->value() + pixels.y());
    }
}

void TApplicationFrame::ScrollViewToEnd(bool last) {
    for (QScrollBar* bar : {HorzScrollBar, VertScrollBar}) {
        if (imageLoaded && bar->isVisible()) {
            // Moves both visible bars, so the view lands in the bottom right or top left corner.
            bar->setValue(last ? bar->maximum() : bar->minimum());
        }
    }
}

void TApplicationFrame::ZoomIn() { StepZoom(CurrentZoom().In()); }
void TApplicationFrame::ZoomOut() { StepZoom(CurrentZoom().Out()); }

void TApplicationFrame::ShowZoomPercent() {
    // Only %1 is replaced; the last percent sign stays, as in "Zoom: 200%".
    ZoomPanel->setText(tr("Zoom: %1%").arg(CurrentZoom().Percent()));
}

void TApplicationFrame::ZoomZoomInExecute(QObject*) { ZoomIn(); }
void TApplicationFrame::ZoomZoomOutExecute(QObject*) { ZoomOut(); }

} // namespace dravolin
