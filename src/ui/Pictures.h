#pragma once
#include <QPixmap>
#include <QString>

namespace rorizu::ui {

// A picture of the skin by name ("btn_play"), at 2x on high-density screens.
QPixmap LoadPicture(const QString& name, qreal devicePixelRatio);

// Only the top-left `size` of a picture (in its 1x pixels): all that controls showing it unscaled
// from that corner, cut to their size, can show. The rest is not kept in memory.
QPixmap LoadPictureCorner(const QString& name, qreal devicePixelRatio, QSize size);

// The same picture with every pixel of its bottom-left pixel's colour made see-through.
QPixmap LoadTransparentPicture(const QString& name, qreal devicePixelRatio);

}  // namespace rorizu::ui
