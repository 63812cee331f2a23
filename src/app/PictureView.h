#pragma once

#include "io/Bitmap.h"

#include <QWidget>

namespace dravolin {

// The view control: paints the composed view picture unscaled at its top-left corner and
// repaints only the rectangles it is told have changed. It shows the frame's bitmap in place,
// so the bitmap must outlive the control or be detached first.
class PictureView : public QWidget {
    Q_OBJECT

  public:
    explicit PictureView(QWidget* parent = nullptr);

    // Shows `picture` (or nothing) and repaints `changed`, in control coordinates.
    void ShowPicture(const Bitmap* picture, const QRect& changed);
    const Bitmap* Picture() const { return picture_; }

  signals:
    void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint at);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint at);
    void MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint at);
    // Scrolling by screen pixels: the wheel, a middle-button drag, the keys.
    void ScrollBy(QPoint pixels);
    // One zoom step in or out that keeps the picture point at `at` where it is.
    void ZoomAt(bool in, QPoint at);
    // Home and End: to the first or the last part of the picture.
    void ScrollToEnd(bool last);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override; // a touchpad's pinch

  private:
    const Bitmap* picture_ = nullptr;
    QPoint panFrom_;        // where a middle-button drag last was
    double pinch_ = 0;      // the pinch not yet turned into a zoom step
};

} // namespace dravolin
