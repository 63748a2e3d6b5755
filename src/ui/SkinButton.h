#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <functional>

namespace rorizu::ui {

// A bitmap button: no text, its glyph centred, pressed glyphs sink by a pixel. Its shape is its
// mask: outside the mask it neither draws nor takes clicks. Press and release of ANY mouse button
// are reported (the scan buttons act on both); a click is the left button's. Space presses it when
// it has the keyboard focus, which it then shows.
class SkinButton : public QAbstractButton {
public:
    explicit SkinButton(QWidget* parent);

    void SetGlyph(QPixmap glyph);

    std::function<void(Qt::MouseButton)> OnMouseDown;
    std::function<void(Qt::MouseButton)> OnMouseUp;
    std::function<void()> OnClick;

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPixmap glyph_;
    bool hovered_ = false;
    // Focus that came from the keyboard is shown with a dotted ring inside the button's shape.
    bool keyboardFocus_ = false;
};

}  // namespace rorizu::ui
