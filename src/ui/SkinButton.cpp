#include "ui/SkinButton.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

namespace rorizu::ui {

SkinButton::SkinButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick) OnClick();
    });
}

void SkinButton::SetGlyph(QPixmap glyph)
{
    glyph_ = std::move(glyph);
    update();
}

void SkinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (glyph_.isNull()) return;
    const QSizeF glyphSize = glyph_.deviceIndependentSize();
    // Centred as whole pixels, the way the glyphs were drawn to meet the buttons' shapes.
    const int x = (width() - static_cast<int>(glyphSize.width())) / 2;
    const int y = (height() - static_cast<int>(glyphSize.height())) / 2;
    const int sink = isDown() ? 1 : 0;
    painter.drawPixmap(x + sink, y + sink, glyph_);
    if (hovered_ && isEnabled() && !isDown()) {
        // A faint light over the glyph only, so the cut shape stays clean.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.setOpacity(0.12);
        painter.drawPixmap(x, y, glyph_);
    }
    if (keyboardFocus_) {
        // A dotted ring just inside the cut shape: round for the round buttons, a pill for the
        // pills. The shape's bounding box is the mask's; without a mask, the whole button.
        const QRect box = (mask().isEmpty() ? rect() : mask().boundingRect()).adjusted(2, 2, -3, -3);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        if (qAbs(box.width() - box.height()) <= 2) {
            painter.drawEllipse(box);
        } else {
            const qreal radius = box.height() / 2.0;
            painter.drawRoundedRect(box, radius, radius);
        }
    }
}

void SkinButton::focusInEvent(QFocusEvent* event)
{
    // A mouse click does not focus these buttons; the window's own activation does not count as
    // the user's choice either.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason || event->reason() == Qt::OtherFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void SkinButton::focusOutEvent(QFocusEvent* event)
{
    // Switching to another window and back keeps the ring where the keyboard left it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void SkinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QAbstractButton::mousePressEvent(event);
    else
        event->accept();
    if (OnMouseDown) OnMouseDown(event->button());
}

void SkinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp) OnMouseUp(event->button());
    if (event->button() == Qt::LeftButton)
        QAbstractButton::mouseReleaseEvent(event);
    else
        event->accept();
}

void SkinButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace rorizu::ui
