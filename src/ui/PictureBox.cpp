#include "ui/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace rorizu::ui {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void PictureBox::SetPicture(QPixmap picture, bool stretch)
{
    picture_ = std::move(picture);
    stretch_ = stretch;
    UpdateOpaque();
    update();
}

void PictureBox::resizeEvent(QResizeEvent*)
{
    UpdateOpaque();
}

void PictureBox::UpdateOpaque()
{
    // A picture without transparency that fills the control hides whatever lies under it, so a
    // repaint here (the time code, on every tick while playing) need not paint the parents first.
    const QSizeF shown = picture_.deviceIndependentSize();
    // Sizes are compared in device-independent pixels: a 200-pixel-wide picture at ratio 2 counts
    // as 100 and fills a control up to 100 wide.
    const bool fills = stretch_ || (shown.width() >= width() && shown.height() >= height());
    setAttribute(Qt::WA_OpaquePaintEvent, !picture_.isNull() && !picture_.hasAlphaChannel() && fills);
}

void PictureBox::PaintPicture(QPainter& painter) const
{
    if (picture_.isNull()) return;
    if (stretch_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), picture_);
    } else {
        painter.drawPixmap(0, 0, picture_);
    }
}

void PictureBox::paintEvent(QPaintEvent*)
{
    // With no picture nothing is drawn, and what lies beneath stays visible.
    if (picture_.isNull()) return;
    QPainter painter(this);
    PaintPicture(painter);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
    const QPoint p = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(event->button(), p.x(), p.y());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click presses, but its release clicks nothing: a double-click
    // on a slider's track seeks or sets the volume once.
    leftPressed_ = false;
    const QPoint p = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(event->button(), p.x(), p.y());
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(p.x(), p.y());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Decided before leftPressed_ is cleared. The grab delivers releases from outside the control
    // too, hence the rect() test; OnMouseUp runs before OnClick.
    const bool click = event->button() == Qt::LeftButton && leftPressed_ && rect().contains(p);
    if (event->button() == Qt::LeftButton) leftPressed_ = false;
    if (OnMouseUp) OnMouseUp(event->button(), p.x(), p.y());
    if (click && OnClick) OnClick();
}

}  // namespace rorizu::ui
