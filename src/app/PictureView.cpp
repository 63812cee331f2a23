/*
 * Shows a bitmap pixel for pixel and turns mouse, wheel, keyboard and touchpad input into signals.
 * It neither scrolls nor zooms by itself: it emits ScrollBy, ScrollToEnd or ZoomAt and leaves the
 * rest to whoever is connected. The picture is held by pointer only, so its owner must keep it
 * alive while it is shown and call ShowPicture when its pixels change.
 */
#include "app/PictureView.h"

#include "app/BitmapImage.h"

#include <QImage>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

namespace dravolin {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    // paintEvent leaves everything outside the picture untouched, so Qt has to fill the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(tr("Picture"));
    setFocusPolicy(Qt::TabFocus); // the arrow keys scroll it; a click leaves the focus where it is
}

// The old picture's size is read for the comparison, so it must still exist when the new one is
// passed. With equal sizes only the changed rectangle is repainted, and an empty one repaints
// nothing.
void PictureView::ShowPicture(const Bitmap* picture, const QRect& changed) {
    const bool sizeChanged = picture_ == nullptr || picture == nullptr ||
                             picture->Width() != picture_->Width() ||
                             picture->Height() != picture_->Height();
    picture_ = picture;
    if (sizeChanged) {
        update();
    } else if (!changed.isEmpty()) {
        update(changed);
    }
}

void PictureView::paintEvent(QPaintEvent* event) {
    if (picture_ == nullptr || picture_->IsEmpty()) {
        return;
    }
    const QImage image = ImageOf(*picture_);
    QPainter painter(this);
    // Limits drawing to the exposed part of the picture, so a small update does not redraw a large
    // image.
    const QRect area = event->rect() & image.rect();
    painter.drawImage(area.topLeft(), image, area);
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        panFrom_ = event->position().toPoint();
    }
    emit MouseDown(event->button(), event->buttons(), event->modifiers(), event->position().toPoint());
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::MiddleButton) {
        const QPoint at = event->position().toPoint();
        emit ScrollBy(panFrom_ - at); // the picture follows the hand
        panFrom_ = at;
    }
    // A move has no button of its own, so only the held ones are passed on.
    emit MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseUp(event->button(), event->buttons(), event->modifiers(), event->position().toPoint());
}

void PictureView::wheelEvent(QWheelEvent* event) {
    const QPoint at = event->position().toPoint();
    QPoint steps = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        if (steps.y() != 0) {
            // Only the direction counts: one event is one zoom step, however far the wheel turned.
            emit ZoomAt(steps.y() > 0, at);
        }
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift swaps the axes, so an ordinary wheel scrolls sideways.
        steps = QPoint(steps.y(), steps.x());
    }
    // A notch (120) scrolls a tenth of the view; a touchpad's pixels count as they come.
    const QPoint pixels = event->pixelDelta().isNull() || (event->modifiers() & Qt::ShiftModifier)
                              ? QPoint(-steps.x() * width() / 1200, -steps.y() * height() / 1200)
                              : -event->pixelDelta();
    // Turning the wheel up gives a positive angle but must scroll towards the top, hence the minus
    // signs. In a view 800 high, one notch up gives -120 * 800 / 1200 = -80.
    emit ScrollBy(pixels);
    event->accept();
}

void PictureView::keyPressEvent(QKeyEvent* event) {
    // At least 1, so a key still moves a view less than ten pixels high.
    const int line = std::max(height() / 10, 1);
    const int page = std::max(height() / 4, 1);
    switch (event->key()) {
    case Qt::Key_Left: emit ScrollBy({-std::max(width() / 10, 1), 0}); break;
    case Qt::Key_Right: emit ScrollBy({std::max(width() / 10, 1), 0}); break;
    case Qt::Key_Up: emit ScrollBy({0, -line}); break;
    case Qt::Key_Down: emit ScrollBy({0, line}); break;
    case Qt::Key_PageUp: emit ScrollBy({0, -page}); break;
    case Qt::Key_PageDown: emit ScrollBy({0, page}); break;
    case Qt::Key_Home: emit ScrollToEnd(false); break;
    case Qt::Key_End: emit ScrollToEnd(true); break;
    // Returns before the accept below, so the base class decides what happens to other keys.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

bool PictureView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Adds up the small changes of a pinch: three of 0.1 pass the threshold at 0.3 and
            // give one step, after which counting starts again from 0.
            pinch_ += gesture->value();
            // A quarter more or less of the fingers' spread is one step.
            if (std::abs(pinch_) >= 0.25) {
                emit ZoomAt(pinch_ > 0, gesture->position().toPoint());
                pinch_ = 0;
            }
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace dravolin
