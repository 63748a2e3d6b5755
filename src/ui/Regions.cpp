/*
 * Builds window shapes as unions of one-pixel-high rows, with no state between calls. For each
 * row, HalfSpanAt gives half the curve's width at the row's centre, and the callers round that to
 * whole pixels. CutToShape then trims a finished shape to a box. Boxes without width or height
 * give an empty region.
 */
#include "ui/Regions.h"

#include <cmath>

namespace rorizu::ui {

QRegion RectRegion(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top) return {};
    return QRegion(left, top, right - left, bottom - top);
}

namespace {

// Half the width of an ellipse's row through y (a pixel row's centre), for an ellipse of radii rx, ry.
double HalfSpanAt(double dy, double rx, double ry)
{
    // At or beyond the ellipse's top and bottom t is not positive; -1 marks such a row as empty
    // and keeps the root real.
    const double t = 1.0 - (dy * dy) / (ry * ry);
    return t <= 0.0 ? -1.0 : rx * std::sqrt(t);
}

// The pixels of one row whose centres lie within [centre - half, centre + half].
QRegion RowSpan(int y, double centreX, double half, int clipLeft, int clipRight)
{
    if (half < 0.0) return {};
    // Pixel x has its centre at x + 0.5. Box (7, 7)-(39, 39), row 7: half is about 3.97 around 23,
    // so pixels 19 to 26.
    const int first = std::max(clipLeft, static_cast<int>(std::ceil(centreX - half - 0.5)));
    const int last = std::min(clipRight - 1, static_cast<int>(std::floor(centreX + half - 0.5)));
    if (last < first) return {};
    return QRegion(first, y, last - first + 1, 1);
}

}  // namespace

QRegion EllipticRegion(int left, int top, int right, int bottom)
{
    QRegion region;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    if (rx <= 0 || ry <= 0) return region;
    const double cx = left + rx, cy = top + ry;
    for (int y = top; y < bottom; ++y) region += RowSpan(y, cx, HalfSpanAt(y + 0.5 - cy, rx, ry), left, right);
    return region;
}

QRegion RoundRectRegion(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (right <= left || bottom <= top) return {};
    // The clamp stops opposite corners from overlapping: a corner 30 wide in a box 20 wide gets
    // radius 10.
    const double rx = std::min(cornerWidth, right - left) / 2.0;
    const double ry = std::min(cornerHeight, bottom - top) / 2.0;
    if (rx <= 0 || ry <= 0) return RectRegion(left, top, right, bottom);
    QRegion region;
    for (int y = top; y < bottom; ++y) {
        const double py = y + 0.5;
        // Distance to the nearer corner centre's height; it stays 0 in the straight middle, where
        // rows keep full width.
        double dy = 0.0;
        if (py < top + ry)
            dy = top + ry - py;
        else if (py > bottom - ry)
            dy = py - (bottom - ry);
        if (dy == 0.0) {
            region += QRegion(left, y, right - left, 1);
            continue;
        }
        const double half = HalfSpanAt(dy, rx, ry);
        if (half < 0.0) continue;
        // The row runs between the two corner ellipses' outer edges.
        const int first = static_cast<int>(std::ceil(left + rx - half - 0.5));
        const int last = static_cast<int>(std::floor(right - rx + half - 0.5));
        if (last >= first) region += QRegion(first, y, last - first + 1, 1);
    }
    return region;
}

QRegion CutToShape(const QRegion& box, const QRegion& shape)
{
    return box.subtracted(box.subtracted(shape));
}

}  // namespace rorizu::ui
