/*
 * Paints a borrowed bitmap and passes mouse events on as signals. ShowPicture only stores the
 * pointer and schedules a repaint; paintEvent reads the pixels later, so they must still be there
 * by then.
 */
#include "view/PictureView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

namespace dravolin {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    // paintEvent covers only the picture, so Qt has to go on clearing the rest of the control.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(tr("Picture"));
}

void PictureView::ShowPicture(const Bitmap* picture, const QRect& changed) {
    // Reads the old bitmap too, so it must still be alive here. When the same bitmap is passed
    // again, `changed` alone decides what is repainted.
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
    // Wraps the rows without copying: the bitmap's row layout is Qt's BGR888.
    const QImage image(picture_->ScanLine(0), picture_->Width(), picture_->Height(),
                       static_cast<qsizetype>(picture_->Stride()), QImage::Format_BGR888);
    QPainter painter(this);
    const QRect area = event->rect() & image.rect();
    painter.drawImage(area.topLeft(), image, area);
}

// The picture is drawn at (0, 0), so the position is also a pixel of the view picture.
void PictureView::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(event->button(), event->buttons(), event->modifiers(), event->position().toPoint());
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseUp(event->button(), event->buttons(), event->modifiers(), event->position().toPoint());
}

} // namespace dravolin
