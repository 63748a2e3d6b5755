#include "ui/Unit2.h"

#include <QMouseEvent>

#include "ui/Fonts.h"

namespace rorizu::ui {

TForm2::TForm2() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Display"));
    setFont(SkinFont(QStringLiteral("MS Sans Serif"), 11));
    setAutoFillBackground(true);
    // The picture area may shrink to nothing; Qt's own minimum would keep it at 1 x 1.
    setMinimumSize(0, 0);
    setGeometry(372, 203, 185, 155);
}

void TForm2::SetSize(int w, int h)
{
    resize(w, h);
}

void TForm2::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnFormClick) OnFormClick();
}

}  // namespace rorizu::ui
