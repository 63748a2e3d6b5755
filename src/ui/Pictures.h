#pragma once
#include <QPixmap>
#include <QString>

namespace rorizu::ui {

// A picture of the skin by name ("btn_play"), at 2x on high-density screens.
QPixmap LoadPicture(const QString& name, qreal devicePixelRatio);

// The same picture with every pixel of its bottom-left pixel's colour made see-through.
QPixmap LoadTransparentPicture(const QString& name, qreal devicePixelRatio);

}  // namespace rorizu::ui
