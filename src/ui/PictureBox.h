#pragma once
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace rorizu::ui {

// A picture control: draws its picture unscaled from the top-left corner (cut to the control) or
// stretched to it, and reports presses, moves and releases of any mouse button in its own
// coordinates. After a press it keeps the mouse until the release (Qt's implicit grab).
class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget* parent);

    void SetPicture(QPixmap picture, bool stretch = false);
    const QPixmap& Picture() const { return picture_; }
    // Draws the picture as the control shows it, with `painter` in the control's coordinates: a
    // control standing on this one can paint what lies under it itself.
    void PaintPicture(QPainter& painter) const;

    std::function<void(Qt::MouseButton, int x, int y)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton, int x, int y)> OnMouseUp;
    // A left-button press and release over the control; not the second of a double-click, which
    // is a press and a release all the same.
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateOpaque();

    QPixmap picture_;
    bool stretch_ = false;
    bool leftPressed_ = false;
};

}  // namespace rorizu::ui
