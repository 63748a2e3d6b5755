#include "ui/TimeCodeLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace rorizu::ui {

// The result indexes the glyph tables, so it must follow the order of LayOut's character string:
// "1:0" gives 1, 10, 0. Callers rule out -1 through PaintsGlyphs before indexing.
int TimeCodeLabel::GlyphIndex(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c == QLatin1Char(':')) return 10;
    if (c == QLatin1Char('-')) return 11;
    return -1;
}

void TimeCodeLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        laidOut_ = false;
        originKnown_ = false;
        sizes_.clear();
        ForgetCells();
        break;
    case QEvent::ContentsRectChange:
        originKnown_ = false;
        sizes_.clear();
        ForgetCells();
        break;
    case QEvent::StyleChange:
        sizes_.clear();
        ForgetCells();
        break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
        ForgetCells();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void TimeCodeLabel::SetBackdrop(PictureBox* under)
{
    backdrop_ = under;
    ForgetCells();
    UpdateOpaque();
    update();
}

void TimeCodeLabel::moveEvent(QMoveEvent* event)
{
    // Another part of the backdrop is under it. An opaque widget moved has its old pixels carried
    // along to the new place, which would show the old place's backdrop there: painted anew.
    ForgetCells();
    UpdateOpaque();
    if (covered_) update();
    QLabel::moveEvent(event);
}

void TimeCodeLabel::resizeEvent(QResizeEvent* event)
{
    originKnown_ = false;
    ForgetCells();
    UpdateOpaque();
    QLabel::resizeEvent(event);
}

void TimeCodeLabel::ForgetCells()
{
    cells_.clear();
}

void TimeCodeLabel::UpdateOpaque()
{
    covered_ = backdrop_ && backdrop_->parentWidget() == parentWidget() &&
               backdrop_->testAttribute(Qt::WA_OpaquePaintEvent) && backdrop_->geometry().contains(geometry());
    setAttribute(Qt::WA_OpaquePaintEvent, covered_);
}

void TimeCodeLabel::PaintBackdrop(QPainter& painter) const
{
    if (testAttribute(Qt::WA_OpaquePaintEvent)) DrawBackdrop(painter);
}

void TimeCodeLabel::DrawBackdrop(QPainter& painter) const
{
    if (!backdrop_) return;
    painter.save();
    painter.translate(backdrop_->pos() - pos());
    backdrop_->PaintPicture(painter);
    painter.restore();
}

bool TimeCodeLabel::PaintsGlyphs(const QString& text) const
{
    // Each condition excludes a layout that one left-aligned, vertically centred line of glyphs
    // would not match.
    const bool plain = isEnabled() && textFormat() != Qt::RichText && !wordWrap() &&
                       alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && indent() <= 0 && margin() == 0;
    if (!plain || text.isEmpty()) return false;
    for (QChar c : text) {
        if (GlyphIndex(c) < 0) return false;
    }
    return true;
}

void TimeCodeLabel::LayOut()
{
    if (laidOut_) return;
    const QFontMetricsF metrics(font());
    const QString characters = QStringLiteral("0123456789:-");
    for (int i = 0; i < kGlyphCount; ++i) {
        glyphs_[i] = QStaticText(characters.mid(i, 1));
        glyphs_[i].setTextFormat(Qt::PlainText);
        glyphs_[i].prepare(QTransform(), font());
        for (int next = 0; next < kGlyphCount; ++next) {
            const QString pair = characters.mid(i, 1) + characters[next];
            advances_[i][next] = metrics.horizontalAdvance(pair) - metrics.horizontalAdvance(characters[next]);
        }
        const QRectF ink = metrics.boundingRect(characters[i]);
        lone_[i] = metrics.horizontalAdvance(characters[i]);
        ink_[i] = {std::min<qreal>(ink.left(), 0), std::max(ink.right(), lone_[i])};
    }
    lineHeight_ = metrics.height();
    laidOut_ = true;
}

QPointF TimeCodeLabel::Origin()
{
    if (originKnown_) return origin_;
    // Asked on every tick: the contents rectangle is worked out through the margins of the label,
    // its frame and the window's safe area.
    const QRect area = contentsRect();
    origin_ = {static_cast<qreal>(area.left()), area.top() + (area.height() - lineHeight_) / 2.0};
    originKnown_ = true;
    return origin_;
}

QRect TimeCodeLabel::Cell(int i, qreal x) const
{
    // With the pen at 10.3 and ink from 0 to 6, the cell spans columns 9 to 18, right exclusive.
    const int left = static_cast<int>(std::floor(x + ink_[i].first)) - 1;
    const int right = static_cast<int>(std::ceil(x + ink_[i].second)) + 1;
    return {left, 0, right - left, height()};
}

QSize TimeCodeLabel::TextSize()
{
    const QString text = this->text();
    if (!PaintsGlyphs(text)) return sizeHint();
    LayOut();
    // Texts as wide and as long lay out alike: the label's size follows the text's.
    qreal width = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const int i = GlyphIndex(text[k]);
        width += k + 1 < text.size() ? advances_[i][GlyphIndex(text[k + 1])] : lone_[i];
    }
    const std::pair key{text.size(), width};
    if (const auto found = sizes_.find(key); found != sizes_.end()) return found->second;
    const QSize size = sizeHint();
    constexpr std::size_t kMostSizes = 64;
    if (sizes_.size() >= kMostSizes) sizes_.clear();
    sizes_.emplace(key, size);
    return size;
}

void TimeCodeLabel::SetText(const QString& text)
{
    update(TakeText(text));
}

QRect TimeCodeLabel::TakeText(const QString& text)
{
    const QString old = this->text();
    if (old == text) return {};
    // Laid out anew: the whole label, held back from setText's own mark like the cells below.
    const bool whole = old.size() != text.size() || !PaintsGlyphs(old) || !PaintsGlyphs(text);
    if (whole) {
        const bool held = testAttribute(Qt::WA_UpdatesDisabled);
        setAttribute(Qt::WA_UpdatesDisabled, true);
        setText(text);
        setAttribute(Qt::WA_UpdatesDisabled, held);
        return rect();
    }
    LayOut();
    // What changed: a glyph that is another one, or the same one moved (a kerned pair before it
    // changed), where the old one was and where the new one is.
    QRect changed;
    qreal x = Origin().x();
    for (qsizetype k = 0; k < text.size(); ++k) {
        const int before = GlyphIndex(old[k]);
        const int now = GlyphIndex(text[k]);
        if (before != now) changed |= Cell(before, x) | Cell(now, x);
        if (k + 1 == text.size()) break;
        const qreal oldNext = x + advances_[before][GlyphIndex(old[k + 1])];
        const qreal newNext = x + advances_[now][GlyphIndex(text[k + 1])];
        if (oldNext != newNext) {
            // From here on every glyph has moved.
            changed |= QRect(
                std::min(Cell(GlyphIndex(old[k + 1]), oldNext).left(), Cell(GlyphIndex(text[k + 1]), newNext).left()),
                0, width(), height());
            break;
        }
        x = newNext;
    }
    // setText marks the whole label for a repaint. With updates held off for that call alone,
    // nothing is marked: only the changed cells need it, and nothing else of the label's changes.
    const bool held = testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, held);
    return changed & rect();
}

void TimeCodeLabel::paintEvent(QPaintEvent* event)
{
    const QString text = this->text();
    if (!PaintsGlyphs(text)) {
        {
            QPainter painter(this);
            PaintBackdrop(painter);
        }
        QLabel::paintEvent(event);
        return;
    }
    LayOut();

    QPainter painter(this);
    // A drawing copied is exact where the label stands on the backdrop alone (painted by the label
    // itself, or by the backdrop just before when a repaint of the parent takes both) and device
    // pixels fall on logical ones. A whole label is painted when it is shown or sized anew, seldom
    // twice with the same text: drawn, not kept.
    const qreal dpr = devicePixelRatioF();
    if (covered_ && backdrop_ && dpr == std::floor(dpr) && !event->rect().contains(rect())) {
        for (const QRect& area : event->region()) painter.drawPixmap(area.topLeft(), CellPixels(text, area));
        return;
    }
    PaintBackdrop(painter);
    PaintGlyphs(painter, text, event->rect());
}

void TimeCodeLabel::PaintGlyphs(QPainter& painter, const QString& text, const QRect& area)
{
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    // Only the glyphs that reach into `area`: the painter is clipped to it anyway.
    QPointF at = Origin();
    for (qsizetype k = 0; k < text.size(); ++k) {
        const int i = GlyphIndex(text[k]);
        if (Cell(i, at.x()).intersects(area)) painter.drawStaticText(at, glyphs_[i]);
        if (k + 1 < text.size()) at.rx() += advances_[i][GlyphIndex(text[k + 1])];
    }
}

QPixmap TimeCodeLabel::CellPixels(const QString& text, const QRect& area)
{
    // The key: the area, then each glyph drawn into it and where its pen stands. The same key
    // draws the same pixels.
    QByteArray key;
    key.reserve(40 + 9 * 4);
    const auto put = [&key](const auto value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(area.x());
    put(area.y());
    put(area.width());
    put(area.height());
    // And what lies under it: the backdrop's picture (a new one has another key), its place and
    // size (a stretched one is drawn to it).
    put(backdrop_->Picture().cacheKey());
    put(backdrop_->x() - x());
    put(backdrop_->y() - y());
    put(backdrop_->width());
    put(backdrop_->height());
    QPointF at = Origin();
    for (qsizetype k = 0; k < text.size(); ++k) {
        const int i = GlyphIndex(text[k]);
        if (Cell(i, at.x()).intersects(area)) {
            put(static_cast<char>(i));
            put(at.x());
        }
        if (k + 1 < text.size()) at.rx() += advances_[i][GlyphIndex(text[k + 1])];
    }
    if (const auto found = cells_.constFind(key); found != cells_.constEnd()) {
        ++cellCounts_.copied;
        return *found;
    }

    const qreal dpr = devicePixelRatioF();
    QPixmap pixels(area.size() * dpr);
    pixels.setDevicePixelRatio(dpr);
    {
        QPainter painter(&pixels);
        painter.translate(-area.topLeft());
        DrawBackdrop(painter);
        PaintGlyphs(painter, text, area);
    }
    // A playing track's cells come back to a few hundred drawings; a bound keeps texts that
    // never come back (a long track's minutes, each seek's landing) from piling up.
    constexpr qsizetype kMostCells = 512;
    if (cells_.size() >= kMostCells) cells_.clear();
    cells_.insert(key, pixels);
    ++cellCounts_.drawn;
    return pixels;
}

}  // namespace rorizu::ui
