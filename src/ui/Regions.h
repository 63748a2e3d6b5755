#pragma once
#include <QRegion>

namespace rorizu::ui {

// Window regions in a widget's own pixels. Rectangles are given as (left, top)-(right, bottom),
// right and bottom exclusive. A pixel belongs to an ellipse when its centre lies inside it.
QRegion RectRegion(int left, int top, int right, int bottom);
QRegion EllipticRegion(int left, int top, int right, int bottom);
// A rectangle whose corners are cut by an ellipse of cornerWidth x cornerHeight.
QRegion RoundRectRegion(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
// Box minus (box minus shape): the part of the shape inside the box.
QRegion CutToShape(const QRegion& box, const QRegion& shape);

}  // namespace rorizu::ui
