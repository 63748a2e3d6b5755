// Draws every picture of the player's skin, at 1x and at 2x.
//
//   draw_skin <pictures-dir> <icons-dir>
//
// Everything is drawn as vectors in the pictures' 1x coordinates; the 2x
// pictures come from the same drawing with the painter scaled, so they are
// crisp rather than enlarged. Shapes that must be sharp at 1x sit on whole
// pixels (edges) or half pixels (one-pixel lines), which keeps them sharp at 2x.

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRegion>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The skin's colours: graphite metal, near-black recesses, silver glyphs and one
// warm accent that matches the playlist's yellow text.
const QColor kMetalTop(0x3a, 0x3f, 0x47);
const QColor kMetalBottom(0x1c, 0x1f, 0x24);
const QColor kGlyphLight(0xf4, 0xf6, 0xf9);
const QColor kGlyphDark(0xb4, 0xbc, 0xc6);
const QColor kAmberLight(0xff, 0xd8, 0x6a);
const QColor kAmberDark(0xe8, 0x9a, 0x1c);
// Pixels of this colour are see-through in the key-coloured pictures; nothing
// else in them may have it.
const QColor kKey(0xff, 0x00, 0xff);

using Drawing = std::function<void(QPainter&)>;

QString gPicturesDir;
QStringList gWritten;

QImage Render(QSize size, qreal scale, QImage::Format format, const QColor& fill, const Drawing& draw)
{
    QImage image(size * scale, format);
    image.fill(fill);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    draw(p);
    p.end();
    return image;
}

void SaveImage(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "draw_skin: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    gWritten << path;
}

// name.png at 1x, name@2x.png at 2x: the names Qt looks for by device pixel ratio.
QString PicturePath(const QString& name, int scale)
{
    return gPicturesDir + u'/' + name + (scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png"));
}

// A picture with alpha, at 1x and 2x. Every pixel of `solid` (1x coordinates)
// must come out opaque: a button's region shows those pixels, and a see-through
// one would show the button's face behind the glyph.
void EmitAlpha(const QString& name, QSize size, const Drawing& draw, const QRegion& solid = {})
{
    for (int scale : {1, 2}) {
        const QImage image = Render(size, scale, QImage::Format_ARGB32_Premultiplied, Qt::transparent, draw);
        for (const QRect& r : QTransform::fromScale(scale, scale).map(solid)) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (qAlpha(image.pixel(x, y)) != 255) {
                        std::fprintf(stderr, "draw_skin: %s at %dx leaves pixel %d,%d of its region see-through\n",
                                     qPrintable(name), scale, x, y);
                        std::exit(1);
                    }
                }
            }
        }
        SaveImage(image.convertToFormat(QImage::Format_ARGB32), PicturePath(name, scale));
    }
}

// An opaque 24-bit picture, at 1x and 2x.
void EmitOpaque(const QString& name, QSize size, const Drawing& draw)
{
    for (int scale : {1, 2}) {
        const QImage image = Render(size, scale, QImage::Format_RGB32, Qt::black, draw);
        SaveImage(image, PicturePath(name, scale));
    }
}

// An opaque picture whose see-through parts are the key colour. The drawing is
// made with alpha and antialiasing; each pixel is then either made solid over
// `under` (the shape's own darkest colour, so edges blend into the shape and
// never into the key) or, when mostly empty, set to the key colour.
void EmitKeyed(const QString& name, QSize size, const QColor& under, const Drawing& draw)
{
    for (int scale : {1, 2}) {
        const QImage drawn = Render(size, scale, QImage::Format_ARGB32, Qt::transparent, draw);
        QImage out(drawn.size(), QImage::Format_RGB32);
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (c.alpha() < 110) {
                    out.setPixelColor(x, y, kKey);
                    continue;
                }
                const qreal a = c.alphaF();
                QColor solid =
                    QColor::fromRgbF(c.redF() * a + under.redF() * (1 - a), c.greenF() * a + under.greenF() * (1 - a),
                                     c.blueF() * a + under.blueF() * (1 - a));
                if (solid == kKey) solid = solid.darker(101);
                out.setPixelColor(x, y, solid);
            }
        }
        if (out.pixelColor(0, out.height() - 1) != kKey) {
            std::fprintf(stderr, "draw_skin: %s must have the key colour at its bottom-left pixel\n", qPrintable(name));
            std::exit(1);
        }
        SaveImage(out, PicturePath(name, scale));
    }
}

// ---------------------------------------------------------------------------
// Surfaces

// Fine horizontal streaks of brushed metal. Seeded, so both scales and every
// run get the same grain.
void BrushedGrain(QPainter& p, const QRectF& area, quint32 seed, qreal strength)
{
    QRandomGenerator rng(seed);
    p.save();
    p.setClipRect(area);
    for (qreal y = area.top(); y < area.bottom(); y += 0.5) {
        qreal x = area.left() - rng.bounded(80);
        while (x < area.right()) {
            const qreal length = 12 + rng.bounded(140);
            const bool light = rng.bounded(2) == 0;
            const int alpha = int(strength * (4 + rng.bounded(10)));
            p.setPen(QPen(light ? QColor(255, 255, 255, alpha) : QColor(0, 0, 0, alpha * 3 / 2), 0.5));
            p.drawLine(QPointF(x, y + 0.25), QPointF(x + length, y + 0.25));
            x += length + rng.bounded(30);
        }
    }
    p.restore();
}

// A shallow recess cut into the metal, lit from above: its upper inner wall in
// shadow, a bright lip along its lower outer edge.
void Recess(QPainter& p, const QPainterPath& shape, const QColor& top, const QColor& bottom, qreal depth = 1.0)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, int(34 * depth)));
    p.drawPath(shape.translated(0, 1));
    p.setBrush(QColor(0, 0, 0, int(70 * depth)));
    p.drawPath(shape.translated(0, -0.5));
    const QRectF r = shape.boundingRect();
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    p.drawPath(shape);
    p.setClipPath(shape);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, int(150 * depth)), 2.0));
    p.drawPath(shape.translated(0, 1.2));
    p.restore();
}

QPainterPath RoundedRect(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath Circle(const QPointF& c, qreal r)
{
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

// The round seat a button sits in: a dark ring just wider than the button.
void Socket(QPainter& p, const QPointF& c, qreal r)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(c + QPointF(0, 0.9), r + 2.2, r + 2.2);
    QRadialGradient g(c, r + 2.2);
    g.setColorAt(0.80, QColor(0, 0, 0));
    g.setColorAt(1.00, QColor(0x10, 0x12, 0x15));
    p.setBrush(g);
    p.drawEllipse(c, r + 2.2, r + 2.2);
    p.restore();
}

// ---------------------------------------------------------------------------
// Buttons

// A glossy dark metal face filling `shape`, with a lit rim and a gloss on top.
// `cover` is painted solid first so every pixel the button's region keeps is
// opaque; the region, not the drawing, cuts the edge.
void GlossyFace(QPainter& p, const QPainterPath& cover, const QPainterPath& shape, qreal rim)
{
    const QRectF r = shape.boundingRect();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0b, 0x0c, 0x0e));
    p.drawPath(cover);

    QLinearGradient bevel(r.topLeft(), r.bottomLeft());
    bevel.setColorAt(0.00, QColor(0xc4, 0xcb, 0xd4));
    bevel.setColorAt(0.45, QColor(0x59, 0x5f, 0x68));
    bevel.setColorAt(1.00, QColor(0x14, 0x16, 0x19));
    p.setBrush(bevel);
    p.drawPath(shape);

    // The face, one rim width inside the bevel.
    const qreal sx = (r.width() - 2 * rim) / r.width();
    const qreal sy = (r.height() - 2 * rim) / r.height();
    QTransform inset;
    inset.translate(r.center().x(), r.center().y());
    inset.scale(sx, sy);
    inset.translate(-r.center().x(), -r.center().y());
    const QPainterPath face = inset.map(shape);
    const QRectF fr = face.boundingRect();
    QLinearGradient faceFill(fr.topLeft(), fr.bottomLeft());
    faceFill.setColorAt(0.00, QColor(0x56, 0x5d, 0x67));
    faceFill.setColorAt(0.50, QColor(0x2a, 0x2e, 0x35));
    faceFill.setColorAt(1.00, QColor(0x16, 0x18, 0x1c));
    p.setBrush(faceFill);
    p.drawPath(face);

    // Light thrown back up from below.
    p.setClipPath(face);
    QRadialGradient bounce(QPointF(fr.center().x(), fr.bottom() + fr.height() * 0.15), fr.width() * 0.55);
    bounce.setColorAt(0, QColor(0x9a, 0xa6, 0xb4, 70));
    bounce.setColorAt(1, QColor(0x9a, 0xa6, 0xb4, 0));
    p.setBrush(bounce);
    p.drawRect(fr);

    // The gloss: a soft lens over the upper half.
    QPainterPath lens;
    lens.addEllipse(
        QRectF(fr.left() + fr.width() * 0.10, fr.top() - fr.height() * 0.02, fr.width() * 0.80, fr.height() * 0.56));
    QLinearGradient gloss(fr.topLeft(), QPointF(fr.left(), fr.top() + fr.height() * 0.54));
    gloss.setColorAt(0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1, QColor(255, 255, 255, 6));
    p.setBrush(gloss);
    p.drawPath(lens);
    p.restore();
}

enum class SymbolTone { Silver, Amber, Warm };

// A symbol in its tone with a soft shadow under it, so it reads on the gloss
// as well as on the dark lower half.
void Symbol(QPainter& p, const QPainterPath& shape, SymbolTone tone)
{
    const QRectF r = shape.boundingRect();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawPath(shape.translated(0, 1));
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawPath(shape.translated(0.6, 1.4));
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    switch (tone) {
    case SymbolTone::Silver:
        fill.setColorAt(0, kGlyphLight);
        fill.setColorAt(1, kGlyphDark);
        break;
    case SymbolTone::Amber:
        fill.setColorAt(0, kAmberLight);
        fill.setColorAt(1, kAmberDark);
        break;
    case SymbolTone::Warm:
        fill.setColorAt(0, QColor(0xff, 0xc4, 0xb8));
        fill.setColorAt(1, QColor(0xf0, 0x78, 0x64));
        break;
    }
    p.setBrush(fill);
    p.drawPath(shape);
    p.restore();
}

QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath Rect(qreal x0, qreal y0, qreal x1, qreal y1)
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    return path;
}

QPainterPath Stroke(const QPainterPath& path, qreal width, Qt::PenCapStyle cap = Qt::RoundCap,
                    Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(path).simplified();
}

QPainterPath Line(QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

// A rectangle with rounded corners as a region, corners cut by ellipses.
QRegion RoundedRegion(const QRect& r, int radius)
{
    const int d = 2 * radius;
    QRegion region(r.adjusted(radius, 0, -radius, 0));
    region += QRegion(r.adjusted(0, radius, 0, -radius));
    for (QPoint corner : {r.topLeft(), QPoint(r.right() + 1 - d, r.top()), QPoint(r.left(), r.bottom() + 1 - d),
                          QPoint(r.right() + 1 - d, r.bottom() + 1 - d)})
        region += QRegion(QRect(corner, QSize(d, d)), QRegion::Ellipse);
    return region;
}

// A button keeps only the part of itself inside its shape; its glyph sits
// centred on it, offset by half the difference in size, remainder dropped.
struct ButtonCut {
    QSize button;
    QSize glyph;
    QRect box;        // the shape's rectangle, in the button's coordinates
    int radius = -1;  // its corners; -1 for an ellipse

    QPoint GlyphOffset() const
    {
        return {(button.width() - glyph.width()) / 2, (button.height() - glyph.height()) / 2};
    }
    QRegion Shape() const { return radius < 0 ? QRegion(box, QRegion::Ellipse) : RoundedRegion(box, radius); }
    // The pixels of the glyph the region keeps, in the glyph's coordinates.
    QRegion KeptOfGlyph() const { return Shape().translated(-GlyphOffset()).intersected(QRect(QPoint(), glyph)); }
    // The ideal shape on the glyph; region pixels can stray half a pixel from it.
    QRectF FaceOnGlyph() const { return QRectF(box.translated(-GlyphOffset())); }
};

constexpr qreal kLargeRadius = 16;
constexpr qreal kSmallRadius = 8;

// The three shapes the window cuts its buttons to, on the buttons' sizes.
ButtonCut LargeCut()
{
    return {{45, 43}, {33, 33}, QRect(7, 7, 32, 32)};
}
ButtonCut SmallCut(int width = 23)
{
    return {{width, 23}, {17, 17}, QRect(4, 4, 16, 16)};
}
ButtonCut PillCut(int width)
{
    return {{width, 23}, {32, 19}, QRect(6, 3, 30, 18), 5};
}

// The region's pixels as a shape, so the face can be laid under every one of
// them (a region keeps a few pixels the smooth outline only grazes).
QPainterPath RegionPath(const QRegion& region)
{
    QPainterPath path;
    path.addRegion(region);
    return path.simplified();
}

// Large round buttons: the disc (1,2)-(33,34) of the glyph.
void LargeButton(QPainter& p, const QPainterPath& symbol, SymbolTone tone)
{
    const QRectF disc = LargeCut().FaceOnGlyph();
    const QPainterPath face = Circle(disc.center(), disc.width() / 2);
    const QPainterPath cover = Circle(disc.center(), disc.width() / 2 + 0.7);
    GlossyFace(p, cover.united(RegionPath(LargeCut().KeptOfGlyph())), face, 1.6);
    Symbol(p, symbol, tone);
}

// Small round buttons: the disc (1,1)-(17,17) of the glyph, or (2,1)-(18,17) on
// the one button that is a pixel narrower. Symbols are drawn about (9,9).
void SmallButton(QPainter& p, const ButtonCut& cut, const QPainterPath& symbol, SymbolTone tone)
{
    const QRectF disc = cut.FaceOnGlyph();
    const QPainterPath face = Circle(disc.center(), disc.width() / 2);
    const QPainterPath cover = Circle(disc.center(), disc.width() / 2 + 0.7);
    GlossyFace(p, cover.united(RegionPath(cut.KeptOfGlyph())), face, 1.1);
    Symbol(p, symbol.translated(disc.center() - QPointF(9, 9)), tone);
}

// Pill buttons: the region reaches two columns past the glyph's right edge, so
// the pill ends inside the glyph and those columns show the dark rail behind.
constexpr qreal kGlyphRight = 32;
constexpr qreal kPillRadius = 5;
constexpr qreal kPillSolidUpTo = kGlyphRight - kPillRadius;  // columns whose pixels are all the pill's

QRectF PillFace(const ButtonCut& cut)
{
    QRectF face = cut.FaceOnGlyph();
    face.setRight(kGlyphRight);
    return face;
}

QRegion PillSolid(const ButtonCut& cut)
{
    return cut.KeptOfGlyph().intersected(QRect(0, 0, int(kPillSolidUpTo), cut.glyph.height()));
}

void PillButton(QPainter& p, const ButtonCut& cut, const QPainterPath& symbol, SymbolTone tone)
{
    const QPainterPath face = RoundedRect(PillFace(cut), kPillRadius);
    GlossyFace(p, face.united(RegionPath(PillSolid(cut))), face, 1.1);
    Symbol(p, symbol, tone);
}

void DrawLargeButtons()
{
    const QSize size = LargeCut().glyph;
    const QRegion solid = LargeCut().KeptOfGlyph();
    EmitAlpha(
        QStringLiteral("btn_play"), size,
        [](QPainter& p) {
            LargeButton(p, Polygon({{13, 10.5}, {13, 25.5}, {25.5, 18}}), SymbolTone::Amber);
        },
        solid);
    EmitAlpha(
        QStringLiteral("btn_stop"), size,
        [](QPainter& p) { LargeButton(p, RoundedRect(QRectF(12, 13, 10, 10), 1), SymbolTone::Silver); }, solid);
    EmitAlpha(
        QStringLiteral("btn_pause"), size,
        [](QPainter& p) { LargeButton(p, Rect(12, 12, 15, 24).united(Rect(19, 12, 22, 24)), SymbolTone::Silver); },
        solid);
    EmitAlpha(
        QStringLiteral("btn_back"), size,
        [](QPainter& p) {
            LargeButton(
                p, Polygon({{9.5, 18}, {17, 12.5}, {17, 23.5}}).united(Polygon({{17, 18}, {24.5, 12.5}, {24.5, 23.5}})),
                SymbolTone::Silver);
        },
        solid);
    EmitAlpha(
        QStringLiteral("btn_forward"), size,
        [](QPainter& p) {
            LargeButton(
                p, Polygon({{9.5, 12.5}, {9.5, 23.5}, {17, 18}}).united(Polygon({{17, 12.5}, {17, 23.5}, {24.5, 18}})),
                SymbolTone::Silver);
        },
        solid);
    EmitAlpha(
        QStringLiteral("btn_start"), size,
        [](QPainter& p) {
            LargeButton(p, Rect(10, 12, 13, 24).united(Polygon({{14, 18}, {24, 12}, {24, 24}})), SymbolTone::Silver);
        },
        solid);
    EmitAlpha(
        QStringLiteral("btn_end"), size,
        [](QPainter& p) {
            LargeButton(p, Polygon({{10, 12}, {10, 24}, {20, 18}}).united(Rect(21, 12, 24, 24)), SymbolTone::Silver);
        },
        solid);
    EmitAlpha(
        QStringLiteral("btn_open"), size,
        [](QPainter& p) {
            // A folder: the back with its tab, and the front flap tilted open.
            QPainterPath back;
            back.moveTo(9, 12);
            back.lineTo(15, 12);
            back.lineTo(16.5, 14);
            back.lineTo(24, 14);
            back.lineTo(24, 24);
            back.lineTo(9, 24);
            back.closeSubpath();
            const QPainterPath front = Polygon({{11.5, 16.5}, {26.5, 16.5}, {24, 24}, {9, 24}});
            LargeButton(p, back, SymbolTone::Amber);
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x5a, 0x3a, 0x08, 200));
            p.drawPath(front.translated(0, -0.8));
            QLinearGradient fill(QPointF(0, 16.5), QPointF(0, 24));
            fill.setColorAt(0, QColor(0xff, 0xe4, 0x8c));
            fill.setColorAt(1, QColor(0xf0, 0xae, 0x2a));
            p.setBrush(fill);
            p.drawPath(front);
            p.restore();
        },
        solid);
}

void DrawSmallButtons()
{
    const QSize size = SmallCut().glyph;
    EmitAlpha(
        QStringLiteral("btn_close"), size,
        [](QPainter& p) {
            const QPainterPath cross = Stroke(Line({6, 6}, {12, 12}), 1.8).united(Stroke(Line({12, 6}, {6, 12}), 1.8));
            SmallButton(p, SmallCut(), cross, SymbolTone::Warm);
        },
        SmallCut().KeptOfGlyph());
    EmitAlpha(
        QStringLiteral("btn_info"), size,
        [](QPainter& p) {
            QPainterPath i = Rect(8, 3, 10, 5);
            i.addRect(QRectF(8, 6, 2, 7));
            SmallButton(p, SmallCut(), i, SymbolTone::Silver);
        },
        SmallCut().KeptOfGlyph());
    // Minimize is the 22-pixel-wide one.
    EmitAlpha(
        QStringLiteral("btn_minimize"), size,
        [](QPainter& p) { SmallButton(p, SmallCut(22), RoundedRect(QRectF(5, 8, 8, 2), 0.5), SymbolTone::Silver); },
        SmallCut(22).KeptOfGlyph());
    EmitAlpha(
        QStringLiteral("btn_cdrom"), size,
        [](QPainter& p) {
            QPainterPath eject = Polygon({{4.5, 9.5}, {13.5, 9.5}, {9, 4.5}});
            eject.addRect(QRectF(5, 11, 8, 2));
            SmallButton(p, SmallCut(), eject, SymbolTone::Silver);
        },
        SmallCut().KeptOfGlyph());
}

void DrawPills()
{
    const QSize size = PillCut(37).glyph;
    // Save is the 38-pixel-wide pill; the others are 37.
    const ButtonCut narrow = PillCut(37);
    const ButtonCut wide = PillCut(38);
    qreal cx = std::floor(PillFace(narrow).center().x() + 0.5);  // whole pixels keep the symbols sharp
    EmitAlpha(
        QStringLiteral("pill_delete"), size,
        [cx, narrow](QPainter& p) {
            // One entry struck out.
            const QPainterPath cross =
                Stroke(Line({cx - 3, 7}, {cx + 3, 13}), 1.8).united(Stroke(Line({cx + 3, 7}, {cx - 3, 13}), 1.8));
            PillButton(p, narrow, cross, SymbolTone::Warm);
        },
        PillSolid(narrow));
    EmitAlpha(
        QStringLiteral("pill_clear"), size,
        [cx, narrow](QPainter& p) {
            // A broom: handle, binding, bristles.
            QPainterPath broom = Stroke(Line({cx + 5, 3.5}, {cx + 1, 9}), 1.5);
            broom = broom.united(Polygon({{cx - 1.5, 9}, {cx + 3.5, 9}, {cx + 4.5, 11}, {cx - 2.5, 11}}));
            broom = broom.united(Polygon({{cx - 2.5, 11.5}, {cx + 4.5, 11.5}, {cx + 2.5, 16}, {cx - 6.5, 16}}));
            PillButton(p, narrow, broom, SymbolTone::Silver);
        },
        PillSolid(narrow));
    EmitAlpha(
        QStringLiteral("pill_load"), size,
        [cx, narrow](QPainter& p) {
            // An arrow going down into a tray.
            QPainterPath arrow = Rect(cx - 1, 3, cx + 1, 9);
            arrow = arrow.united(Polygon({{cx - 4, 8.5}, {cx + 4, 8.5}, {cx, 12.5}}));
            QPainterPath tray(QPointF(cx - 6, 11));
            tray.lineTo(cx - 6, 15.25);
            tray.lineTo(cx + 6, 15.25);
            tray.lineTo(cx + 6, 11);
            arrow = arrow.united(Stroke(tray, 1.5, Qt::FlatCap, Qt::MiterJoin));
            PillButton(p, narrow, arrow, SymbolTone::Silver);
        },
        PillSolid(narrow));
    cx = std::floor(PillFace(wide).center().x() + 0.5);
    EmitAlpha(
        QStringLiteral("pill_save"), size,
        [cx, wide](QPainter& p) {
            // A diskette: body with a clipped corner, shutter above, label below.
            QPainterPath disk;
            disk.moveTo(cx - 6, 3.5);
            disk.lineTo(cx + 4, 3.5);
            disk.lineTo(cx + 6, 5.5);
            disk.lineTo(cx + 6, 16);
            disk.lineTo(cx - 6, 16);
            disk.closeSubpath();
            disk = disk.subtracted(Rect(cx - 3.5, 3.5, cx + 2.5, 7.5));
            disk.addRect(QRectF(QPointF(cx - 1.5, 3.5), QPointF(cx + 1, 6.5)));
            disk = disk.subtracted(Rect(cx - 4, 10, cx + 4, 16));
            disk.addRect(QRectF(QPointF(cx - 3, 11), QPointF(cx + 3, 12)));
            PillButton(p, wide, disk.simplified(), SymbolTone::Silver);
        },
        PillSolid(wide));
}

// ---------------------------------------------------------------------------
// Sliders

// The groove occupies rows 1..7 of the 15: under the seek thumb on the seek
// bar, and, squeezed to 5 rows, the top three rows of the volume bar.
const QRectF kGroove(QPointF(0, 1), QPointF(220, 8));

void DrawSliderTrack()
{
    EmitKeyed(QStringLiteral("slider_track"), {220, 15}, QColor(0x05, 0x06, 0x07), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        // Lip, wall, floor.
        QLinearGradient lip(0, 1, 0, 8);
        lip.setColorAt(0, QColor(0x05, 0x06, 0x07));
        lip.setColorAt(1, QColor(0x6e, 0x76, 0x81));
        p.setBrush(lip);
        p.drawRoundedRect(kGroove, 2.5, 2.5);
        const QRectF floor = kGroove.adjusted(1, 1, -1, -1);
        QLinearGradient fill(floor.topLeft(), floor.bottomLeft());
        fill.setColorAt(0, QColor(0x02, 0x02, 0x03));
        fill.setColorAt(0.45, QColor(0x0c, 0x0e, 0x11));
        fill.setColorAt(1, QColor(0x1d, 0x21, 0x27));
        p.setBrush(fill);
        p.drawRoundedRect(floor, 1.6, 1.6);
        // A thread of warm light along the floor.
        p.setBrush(QColor(0xff, 0xb8, 0x30, 70));
        p.drawRect(QRectF(floor.left() + 2, 4, floor.width() - 4, 1));
    });
}

void DrawSliderThumb()
{
    // Rows 0..10 carry the thumb; the rest is key colour so the volume thumb,
    // which hangs three rows above its track, stays centred on it.
    EmitKeyed(QStringLiteral("slider_thumb"), {4, 15}, QColor(0x30, 0x34, 0x3a), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        const QRectF body(0, 0, 4, 11);
        QLinearGradient edge(body.topLeft(), body.topRight());
        edge.setColorAt(0.0, QColor(0xe6, 0xea, 0xef));
        edge.setColorAt(0.4, QColor(0xff, 0xff, 0xff));
        edge.setColorAt(1.0, QColor(0x5e, 0x66, 0x70));
        p.setBrush(edge);
        p.drawRect(body);
        p.setBrush(QColor(0x2a, 0x2e, 0x34));
        p.drawRect(QRectF(0, 10, 4, 1));
        p.setBrush(kAmberDark);
        p.drawRect(QRectF(1, 3, 2, 5));
        p.setBrush(kAmberLight);
        p.drawRect(QRectF(1, 3, 1, 5));
    });
}

// ---------------------------------------------------------------------------
// The window background

// Where the controls of the body sit (picture coordinates are the body's).
constexpr int kBodyRight = 269;    // the window's last column is 268
constexpr int kBodyBottom = 367;   // and its last row 366
constexpr int kStripHeight = 25;   // rows 0..24 show on the title strip too
constexpr qreal kTransportY = 46;  // centre of the round transport buttons
constexpr qreal kTransportX[] = {18, 56, 96, 136, 174, 214, 251};

void Engrave(QPainter& p, const QPointF& at, const QFont& font, const QString& text, const QColor& ink, qreal lip = 1.0)
{
    p.save();
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, int(38 * lip)));
    p.drawText(at + QPointF(0, 1), text);
    p.setPen(ink);
    p.drawText(at, text);
    p.restore();
}

QFont PixelFont(const QString& family, qreal pixels, int weight, qreal spacing = 0)
{
    QFont font(family);
    font.setPixelSize(int(pixels));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

void DrawBackground()
{
    EmitOpaque(QStringLiteral("background"), {700, 450}, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        QLinearGradient body(0, 0, 0, kBodyBottom);
        body.setColorAt(0, kMetalTop);
        body.setColorAt(1, kMetalBottom);
        p.fillRect(QRectF(0, 0, 700, 450), body);
        BrushedGrain(p, QRectF(0, 0, 700, 450), 7, 1.0);

        // The header band: the title strip shows it, and the seek bar runs along
        // it at the top of the body.
        QLinearGradient band(0, 0, 0, kStripHeight);
        band.setColorAt(0.0, QColor(0x5a, 0x61, 0x6b));
        band.setColorAt(0.5, QColor(0x3b, 0x40, 0x48));
        band.setColorAt(1.0, QColor(0x2a, 0x2e, 0x34));
        p.fillRect(QRectF(0, 0, 700, kStripHeight), band);
        BrushedGrain(p, QRectF(0, 0, 700, kStripHeight), 11, 1.3);
        p.fillRect(QRectF(0, 0, 700, 1), QColor(255, 255, 255, 70));
        p.fillRect(QRectF(0, kStripHeight - 1, 700, 1), QColor(0x08, 0x09, 0x0b));
        p.fillRect(QRectF(0, kStripHeight, 700, 1), QColor(255, 255, 255, 22));

        // The name on the title strip. In the body the seek groove covers rows
        // 5..11 of the band, so the letters are fitted within them and show only once.
        {
            const QFont font = PixelFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold, 1.6);
            const QString first = QStringLiteral("RORIZU ");
            QPainterPath name;
            name.addText(0, 0, font, first);
            QPainterPath accent;
            accent.addText(QFontMetricsF(font).horizontalAdvance(first), 0, font, QStringLiteral("PLAYER"));
            const QRectF ink = name.united(accent).boundingRect();
            constexpr qreal top = 5.3, bottom = 11.0;  // and the shadow half a row lower
            QTransform fit;
            fit.translate(17, top);
            fit.scale(1.0, (bottom - top) / ink.height());
            fit.translate(-ink.left(), -ink.top());
            name = fit.map(name);
            accent = fit.map(accent);
            p.setBrush(QColor(0, 0, 0, 170));
            p.drawPath(name.translated(0, 0.5));
            p.drawPath(accent.translated(0, 0.5));
            p.setBrush(QColor(0xd6, 0xdb, 0xe2));
            p.drawPath(name);
            p.setBrush(QColor(0xe8, 0xa8, 0x30));
            p.drawPath(accent);
        }

        // The transport rail and the seats of its buttons.
        Recess(p, RoundedRect(QRectF(-20, 31, 330, 30), 15), QColor(0x0e, 0x10, 0x13), QColor(0x1e, 0x21, 0x26), 0.8);
        for (qreal x : kTransportX) Socket(p, {x, kTransportY}, kLargeRadius);

        // The time display behind the two time codes.
        {
            const QPainterPath display = RoundedRect(QRectF(79, 70, 88, 30), 4);
            Recess(p, display, QColor(0x05, 0x06, 0x08), QColor(0x0d, 0x10, 0x14));
            p.save();
            p.setClipPath(display);
            p.setPen(Qt::NoPen);
            QRadialGradient glow(QPointF(110, 70), 60);
            glow.setColorAt(0, QColor(0x7f, 0x9c, 0xc0, 34));
            glow.setColorAt(1, QColor(0x7f, 0x9c, 0xc0, 0));
            p.setBrush(glow);
            p.drawRect(display.boundingRect());
            p.restore();
        }

        // Volume: a ramp under the groove, growing to the right.
        {
            const QPainterPath ramp = Polygon({{7, 95}, {72, 95}, {72, 89}});
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 30));
            p.drawPath(ramp.translated(0, 1));
            QLinearGradient fill(7, 0, 72, 0);
            fill.setColorAt(0, QColor(0x0a, 0x0b, 0x0d));
            fill.setColorAt(1, QColor(0xb0, 0x74, 0x18));
            p.setBrush(fill);
            p.drawPath(ramp);
            p.restore();
        }

        // Wordmark at the right of the display.
        {
            const QFont font = PixelFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold, 1.0);
            Engrave(p, QPointF(182, 89), font, QStringLiteral("rorizu"), QColor(0x14, 0x16, 0x19), 1.3);
        }

        // The playlist's frame: the list paints its own black inside.
        {
            const QRectF list(8, 104, 217, 247);
            Recess(p, RoundedRect(list.adjusted(-3, -3, 3, 3), 4), QColor(0x02, 0x02, 0x03), QColor(0x08, 0x09, 0x0a));
            p.fillRect(list, Qt::black);
        }

        // The rail that holds the four pill buttons.
        Recess(p, RoundedRect(QRectF(230, 109, 36, 100), 9), QColor(0x08, 0x09, 0x0b), QColor(0x16, 0x18, 0x1c));

        // A vent grille filling the space down to the CD button.
        for (int i = 0; i < 12; ++i) {
            const qreal y = 217 + i * 5.5;
            Recess(p, RoundedRect(QRectF(234, y, 28, 2), 1), QColor(0x03, 0x03, 0x04), QColor(0x0b, 0x0c, 0x0e), 0.7);
        }

        // Seats of the CD button and of the Open button.
        Socket(p, {237, 298}, kSmallRadius);
        Socket(p, {248, 331}, kLargeRadius);

        // The title label's strip: keep it calm, with a fine line above it.
        {
            QLinearGradient line(14, 0, 220, 0);
            line.setColorAt(0, QColor(255, 255, 255, 0));
            line.setColorAt(0.5, QColor(255, 255, 255, 28));
            line.setColorAt(1, QColor(255, 255, 255, 0));
            p.fillRect(QRectF(14, 354.5, 206, 0.5), line);
        }

        // The window's edge: light on the left, dark on the right and bottom,
        // following the rounded bottom corners.
        {
            QPainterPath outline;
            const qreal r = 15;
            outline.moveTo(0.5, 0);
            outline.lineTo(0.5, kBodyBottom - r);
            outline.arcTo(QRectF(0.5, kBodyBottom - 2 * r - 0.5, 2 * r, 2 * r), 180, 90);
            outline.lineTo(kBodyRight - r - 0.5, kBodyBottom - 0.5);
            outline.arcTo(QRectF(kBodyRight - 2 * r - 0.5, kBodyBottom - 2 * r - 0.5, 2 * r, 2 * r), 270, 90);
            outline.lineTo(kBodyRight - 0.5, 0);
            QLinearGradient rim(0, 0, kBodyRight, kBodyBottom);
            rim.setColorAt(0, QColor(255, 255, 255, 60));
            rim.setColorAt(0.55, QColor(0, 0, 0, 90));
            rim.setColorAt(1, QColor(0, 0, 0, 160));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QBrush(rim), 1));
            p.drawPath(outline);
        }
    });
}

// ---------------------------------------------------------------------------
// About banner and the application's icon

// The player's emblem: a glossy disc with the play triangle.
void Emblem(QPainter& p, const QPointF& c, qreal r)
{
    const qreal rim = std::max<qreal>(1.0, r * 0.09);
    GlossyFace(p, Circle(c, r), Circle(c, r), rim);
    // Fine grooves, as on a record, where there is room for them.
    if (r >= 20) {
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setClipPath(Circle(c, r - rim));
        for (qreal k = 0.42; k < 0.95; k += 0.085) {
            p.setPen(QPen(QColor(0, 0, 0, 46), std::max<qreal>(0.5, r / 40)));
            p.drawEllipse(c, r * k, r * k);
            p.setPen(QPen(QColor(255, 255, 255, 16), std::max<qreal>(0.5, r / 40)));
            p.drawEllipse(c, r * k + r / 40, r * k + r / 40);
        }
        p.restore();
    }
    const qreal s = r / 16.0;
    Symbol(p, Polygon({c + QPointF(-4.5 * s, -7.5 * s), c + QPointF(-4.5 * s, 7.5 * s), c + QPointF(8 * s, 0)}),
           SymbolTone::Amber);
}

void DrawAboutBanner()
{
    EmitOpaque(QStringLiteral("about_banner"), {446, 134}, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        QLinearGradient base(0, 0, 0, 121);
        base.setColorAt(0, QColor(0x3c, 0x42, 0x4b));
        base.setColorAt(0.62, QColor(0x22, 0x25, 0x2b));
        base.setColorAt(1, QColor(0x12, 0x14, 0x17));
        p.fillRect(QRectF(0, 0, 446, 134), base);
        BrushedGrain(p, QRectF(0, 0, 446, 134), 23, 1.2);

        // Grooves of a record behind the emblem.
        const QPointF c(318, 58);
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 9; ++i) {
            const qreal r = 50 + i * 7.5;
            p.setPen(QPen(QColor(0, 0, 0, 70 - i * 6), 2));
            p.drawEllipse(c, r, r);
            p.setPen(QPen(QColor(255, 255, 255, 26 - i * 2), 1));
            p.drawEllipse(c + QPointF(0, 1), r, r);
        }
        Socket(p, c, 42);
        Emblem(p, c, 42);

        // The product's name.
        QFont name = PixelFont(QStringLiteral("DejaVu Sans"), 34, QFont::Bold, -0.5);
        QPainterPath word;
        word.addText(QPointF(16, 52), name, QStringLiteral("Rorizu"));
        const qreal w = QFontMetricsF(name).horizontalAdvance(QStringLiteral("Rorizu "));
        QFont light = PixelFont(QStringLiteral("DejaVu Sans"), 34, QFont::Light, -0.5);
        QPainterPath player;
        player.addText(QPointF(16 + w - 4, 52), light, QStringLiteral("Player"));
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawPath(word.translated(0, 1.5));
        p.drawPath(player.translated(0, 1.5));
        QLinearGradient silver(0, 24, 0, 52);
        silver.setColorAt(0, QColor(0xff, 0xff, 0xff));
        silver.setColorAt(0.55, QColor(0xc9, 0xd0, 0xd9));
        silver.setColorAt(0.56, QColor(0xa4, 0xad, 0xb8));
        silver.setColorAt(1, QColor(0xe2, 0xe7, 0xec));
        p.setBrush(silver);
        p.drawPath(word);
        QLinearGradient amber(0, 24, 0, 52);
        amber.setColorAt(0, kAmberLight);
        amber.setColorAt(1, kAmberDark);
        p.setBrush(amber);
        p.drawPath(player);

        // An amber rule under the name, fading out to the right.
        QLinearGradient rule(16, 0, 250, 0);
        rule.setColorAt(0, QColor(0xff, 0xc0, 0x40, 200));
        rule.setColorAt(1, QColor(0xff, 0xc0, 0x40, 0));
        p.fillRect(QRectF(16, 62, 234, 1), rule);
        p.fillRect(QRectF(16, 63, 234, 1), QColor(0, 0, 0, 90));

        const QFont tag = PixelFont(QStringLiteral("DejaVu Sans"), 11, QFont::Normal, 1.2);
        p.setFont(tag);
        p.setPen(QColor(0x9a, 0xa3, 0xae));
        p.drawText(QPointF(17, 78), QStringLiteral("медиаплеер"));

        // The lower-left corner carries two lines of the window's text: a soft
        // shadow keeps it dark without drawing an edge.
        p.save();
        p.translate(0, 121);
        p.scale(1, 0.2);
        QRadialGradient shade(QPointF(40, 0), 300);
        shade.setColorAt(0, QColor(0, 0, 0, 110));
        shade.setColorAt(0.6, QColor(0, 0, 0, 70));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(shade);
        p.drawEllipse(QPointF(40, 0), 300, 300);
        p.restore();
    });
}

void DrawIcon(QPainter& p, int size)
{
    const qreal s = size;
    const QPointF c(s / 2, s / 2);
    const qreal r = s / 2 - std::max<qreal>(0.5, s / 64);
    // Small sizes get a plain bold shape: dark disc, light rim, amber triangle.
    if (size <= 24) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xa8, 0xb0, 0xba));
        p.drawEllipse(c, r, r);
        QLinearGradient face(0, 0, 0, s);
        face.setColorAt(0, QColor(0x4a, 0x50, 0x59));
        face.setColorAt(1, QColor(0x14, 0x16, 0x19));
        p.setBrush(face);
        p.drawEllipse(c, r - 1, r - 1);
        const qreal k = r / 16.0;
        p.setBrush(kAmberLight);
        p.drawPath(Polygon({c + QPointF(-4.8 * k, -8 * k), c + QPointF(-4.8 * k, 8 * k), c + QPointF(8.5 * k, 0)}));
        return;
    }
    Emblem(p, c, r);
}

void DrawIcons(const QString& iconsDir)
{
    EmitAlpha(QStringLiteral("app_icon"), {32, 32}, [](QPainter& p) { DrawIcon(p, 32); });
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(iconsDir).arg(size);
        QDir().mkpath(dir);
        const QImage image = Render({size, size}, 1, QImage::Format_ARGB32_Premultiplied, Qt::transparent,
                                    [size](QPainter& p) { DrawIcon(p, size); });
        SaveImage(image.convertToFormat(QImage::Format_ARGB32), dir + QStringLiteral("/rorizu-player.png"));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_skin <pictures-dir> <icons-dir>\n");
        return 2;
    }
    gPicturesDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(gPicturesDir);

    DrawBackground();
    DrawSliderTrack();
    DrawSliderThumb();
    DrawLargeButtons();
    DrawSmallButtons();
    DrawPills();
    DrawAboutBanner();
    DrawIcons(QString::fromLocal8Bit(argv[2]));

    for (const QString& path : gWritten) std::printf("%s\n", qPrintable(path));
    return 0;
}
