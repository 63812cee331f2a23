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

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    const Bitmap* picture_ = nullptr;
};

} // namespace dravolin
