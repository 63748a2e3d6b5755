// Puts the rendered pictures together as the main window shows them, to judge
// the skin as a whole: background slices, sliders with their key colour,
// buttons cut by their regions, the list, the labels.
//
//   compose_mock <pictures-dir> <out.png> <scale 1|2>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdio>

namespace {

// Set once in main from the first argument, before the first Load, and read only there.
QString gDir;
// Device pixels per logical unit, held to 1 or 2 by main; it picks the picture files as well as
// the painter's scale, so the two agree.
int gScale = 1;

// Ends the program with status 1 when a picture can't be read, so callers never have to check for
// a null image. The ARGB32 result gives opaque pictures an alpha channel, which Keyed needs in
// order to clear pixels.
QImage Load(const QString& name)
{
    const QString path = gDir + u'/' + name + (gScale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
    QImage image(path);
    if (image.isNull()) {
        std::fprintf(stderr, "compose_mock: cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The see-through rule of the key-coloured pictures: the bottom-left pixel's colour.
QImage Keyed(QImage image)
{
    // Taken before the loop, because the loop clears this very pixel too.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == key) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

// Draws `image` (device pixels) with its top-left at `at` (logical), cut to `size` (logical).
void Put(QPainter& p, const QPointF& at, const QImage& image, QSizeF size = {})
{
    // Without a size the whole picture is drawn: a 66x66 picture at scale 2 covers 33x33 logical
    // units.
    if (size.isEmpty()) size = QSizeF(image.size()) / gScale;
    // A size larger than the picture is cut back to it, and the target is computed from this
    // source, so pixels map one to one and nothing is stretched.
    const QRectF source(0, 0, std::min<qreal>(size.width() * gScale, image.width()),
                        std::min<qreal>(size.height() * gScale, image.height()));
    p.drawImage(QRectF(at, source.size() / gScale), image, source);
}

// `shape` is in the button's own coordinates and moves with `at`; `size` only serves to centre the
// glyph.
void Button(QPainter& p, const QPoint& at, QSize size, const QImage& glyph, const QRegion& shape)
{
    p.save();
    // Intersecting keeps the window's rounded outline and any body clip in force; replacing the
    // clip would let a button paint past them.
    p.setClipRegion(shape.translated(at), Qt::IntersectClip);
    const QSizeF g = QSizeF(glyph.size()) / gScale;
    // The remainder is dropped, as in ButtonCut::GlyphOffset: a 32-pixel glyph on a 37-pixel
    // button starts at 2, not 2.5, and on a 38-pixel one at 3.
    Put(p, QPointF(at) + QPointF(int((size.width() - g.width()) / 2), int((size.height() - g.height()) / 2)), glyph);
    p.restore();
}

QFont Font(qreal pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(pixels));
    return font;
}

void Text(QPainter& p, const QPointF& topLeft, qreal pixels, const QColor& color, const QString& text)
{
    const QFont font = Font(pixels);
    p.setFont(font);
    p.setPen(color);
    // drawText places the baseline, so the ascent is added to make `topLeft` the top of the line.
    p.drawText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), text);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, since Qt removes the options it recognises from
    // argc.
    if (argc != 4) {
        std::fprintf(stderr, "usage: compose_mock <pictures-dir> <out.png> <scale>\n");
        return 2;
    }
    gDir = QString::fromLocal8Bit(argv[1]);
    // Anything other than 2, including text that is no number, gives scale 1.
    gScale = QByteArray(argv[3]).toInt() == 2 ? 2 : 1;

    const int margin = 12;
    QImage out(QSize(270 + 2 * margin, 392 + 2 * margin) * gScale, QImage::Format_RGB32);
    out.fill(QColor(0x6d, 0x7f, 0x96));
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Scaling comes first so that the margin is logical too: 12 units become 24 device pixels at
    // scale 2.
    p.scale(gScale, gScale);
    p.translate(margin, margin);

    // The window's region: the rounded rectangle of radius 15 over the client
    // area; column 269 belongs to the frame.
    QRegion window;
    {
        QRegion rounded;
        const int r = 15;
        rounded += QRegion(QRect(r, 0, 270 - 2 * r, 392));
        rounded += QRegion(QRect(0, r, 270, 392 - 2 * r));
        for (QPoint c :
             {QPoint(0, 0), QPoint(270 - 2 * r, 0), QPoint(0, 392 - 2 * r), QPoint(270 - 2 * r, 392 - 2 * r)})
            rounded += QRegion(QRect(c, QSize(2 * r, 2 * r)), QRegion::Ellipse);
        window = rounded;
    }
    p.setClipRegion(window);
    p.fillRect(QRect(0, 0, 270, 392), QColor(0x20, 0x22, 0x26));

    const QImage background = Load(QStringLiteral("background"));
    const QImage track = Keyed(Load(QStringLiteral("slider_track")));
    const QImage thumb = Keyed(Load(QStringLiteral("slider_thumb")));
    // Taking away everything outside the ellipse leaves just the ellipse, at the same box LargeCut
    // uses when the glyphs are drawn.
    const QRegion largeCircle =
        QRegion(0, 0, 41, 41)
            .subtracted(QRegion(0, 0, 41, 41).subtracted(QRegion(QRect(7, 7, 32, 32), QRegion::Ellipse)));
    const QRegion smallCircle =
        QRegion(0, 0, 21, 21)
            .subtracted(QRegion(0, 0, 21, 21).subtracted(QRegion(QRect(4, 4, 16, 16), QRegion::Ellipse)));
    QRegion pill;
    {
        // right() is the last column, 35, so a 10-wide corner ellipse at right() - 9 = 26 ends
        // exactly on it.
        const QRect r(6, 3, 30, 18);
        pill += QRegion(r.adjusted(5, 0, -5, 0));
        pill += QRegion(r.adjusted(0, 5, 0, -5));
        for (QPoint c : {r.topLeft(), QPoint(r.right() - 9, r.top()), QPoint(r.left(), r.bottom() - 9),
                         QPoint(r.right() - 9, r.bottom() - 9)})
            pill += QRegion(QRect(c, QSize(10, 10)), QRegion::Ellipse);
    }

    // Title strip (client 0,0) and body (client 0,25): the same picture twice.
    Put(p, {0, 0}, background, {269, 25});
    const QPoint body(0, 25);
    // Saved so that the body clip can be dropped again before the title-strip buttons, which lie
    // above row 25.
    p.save();
    p.setClipRect(QRect(0, 25, 269, 367), Qt::IntersectClip);
    Put(p, body, background, {273, 367});

    // Seek bar at 40 %, volume at 70 %.
    Put(p, body + QPointF(10, 4), track, {220, 13});
    {
        // All 15 rows are squeezed into 5. The track is already keyed here; smoothing first would
        // mix the key colour into edge pixels that no longer match it.
        const QImage squeezed = track.scaled(QSize(67, 5) * gScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        Put(p, body + QPointF(6, 80), squeezed);
    }
    // The thumb's left edge travels 212, from 12 to 224, so with its 4 columns it stays 2 inside
    // each end of the 220-wide track; 40 % gives 96.8.
    Put(p, body + QPointF(12 + 0.4 * 212, 2), thumb);
    // The travel is the 67-wide track less the 4-wide thumb, so at 100 % their right edges meet.
    Put(p, body + QPointF(6 + 0.7 * 63, 77), thumb);

    Text(p, body + QPointF(83, 73), 11, QColor(0xc0, 0xc0, 0xc0), QStringLiteral("00:01:23:45"));
    Text(p, body + QPointF(83, 87), 9, QColor(0x80, 0x80, 0x80), QStringLiteral("00:03:58:12"));

    // The playlist.
    p.fillRect(QRect(body + QPoint(8, 104), QSize(217, 247)), Qt::black);
    const char* entries[] = {"01 - Утро.mp3",  "02 - Дорога домой.mp3", "03 - Night Drive.wav",
                             "04 - Intro.mid", "05 - Ветер.wma",        "06 - Live at the Club.mp3"};
    for (int i = 0; i < 6; ++i) {
        // Rows are 13 high, so row 2 starts at 104 + 26 = 130 in the body.
        const QPoint row = body + QPoint(8, 104 + i * 13);
        if (i == 2) p.fillRect(QRect(row, QSize(217, 13)), QColor(0x0a, 0x24, 0x6a));
        Text(p, row + QPointF(2, 0), 11, i == 2 ? Qt::white : QColor(0xff, 0xff, 0x00), QString::fromUtf8(entries[i]));
    }

    // The transport row and the Open button.
    const char* large[] = {"btn_play", "btn_stop", "btn_pause", "btn_back", "btn_forward", "btn_start", "btn_end"};
    // Left edges of the buttons, not of the visible discs. A disc's centre lies 23 further right,
    // so -5 gives 18, the first seat in kTransportX; the row's top of 23 likewise gives
    // kTransportY, 46.
    const int largeX[] = {-5, 33, 73, 113, 151, 191, 228};
    for (int i = 0; i < 7; ++i)
        Button(p, body + QPoint(largeX[i], 23), {45, 43}, Load(QString::fromLatin1(large[i])), largeCircle);
    Button(p, body + QPoint(225, 308), {45, 43}, Load(QStringLiteral("btn_open")), largeCircle);
    Button(p, body + QPoint(225, 286), {23, 23}, Load(QStringLiteral("btn_cdrom")), smallCircle);

    const char* pills[] = {"pill_delete", "pill_clear", "pill_load", "pill_save"};
    // The 18-row pill shape on a step of 24 leaves 6 rows of rail between neighbours.
    for (int i = 0; i < 4; ++i)
        Button(p, body + QPoint(227, 111 + 24 * i), {i == 3 ? 38 : 37, 23}, Load(QString::fromLatin1(pills[i])), pill);

    // The title label, centred on the window's outer width of 275.
    {
        const QString title = QStringLiteral("Rorizu Player");
        const QFont font = Font(11);
        const int w = int(QFontMetricsF(font).horizontalAdvance(title));
        // Both halves are integer divisions: 275 / 2 is 137, and a 77-wide title would start at
        // 137 - 38 = 99.
        Text(p, body + QPointF(275 / 2 - w / 2, 354), 11, QColor(0xd0, 0xd4, 0xda), title);
    }
    // Lifts the body clip but not the window's region, which was set before the save.
    p.restore();

    // Title-strip buttons for an outer width of 275.
    Button(p, {205, 0}, {22, 23}, Load(QStringLiteral("btn_minimize")), smallCircle);
    Button(p, {225, 0}, {23, 23}, Load(QStringLiteral("btn_info")), smallCircle);
    Button(p, {245, 0}, {23, 23}, Load(QStringLiteral("btn_close")), smallCircle);

    // The painter must let go of the image before it is saved.
    p.end();
    if (!out.save(QString::fromLocal8Bit(argv[2]))) return 1;
    return 0;
}
