#include "ui/TimeCodeLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace rorizu::ui {

int TimeCodeLabel::GlyphIndex(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c == QLatin1Char(':')) return 10;
    if (c == QLatin1Char('-')) return 11;
    return -1;
}

void TimeCodeLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) laidOut_ = false;
    QLabel::changeEvent(event);
}

void TimeCodeLabel::paintEvent(QPaintEvent* event)
{
    const QString text = this->text();
    const bool plain = isEnabled() && textFormat() != Qt::RichText && !wordWrap() &&
                       alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && indent() <= 0 && margin() == 0;
    bool timeCode = plain && !text.isEmpty();
    for (QChar c : text) timeCode = timeCode && GlyphIndex(c) >= 0;
    if (!timeCode) {
        QLabel::paintEvent(event);
        return;
    }

    const QFontMetricsF metrics(font());
    if (!laidOut_) {
        const QString characters = QStringLiteral("0123456789:-");
        for (int i = 0; i < kGlyphCount; ++i) {
            glyphs_[i] = QStaticText(characters.mid(i, 1));
            glyphs_[i].setTextFormat(Qt::PlainText);
            glyphs_[i].prepare(QTransform(), font());
            for (int next = 0; next < kGlyphCount; ++next) {
                const QString pair = characters.mid(i, 1) + characters[next];
                advances_[i][next] = metrics.horizontalAdvance(pair) - metrics.horizontalAdvance(characters[next]);
            }
        }
        laidOut_ = true;
    }

    // Where a label places one line of text: at the left, centred from top to bottom.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QPointF at(area.left(), area.top() + (area.height() - metrics.height()) / 2.0);
    for (qsizetype k = 0; k < text.size(); ++k) {
        const int i = GlyphIndex(text[k]);
        painter.drawStaticText(at, glyphs_[i]);
        if (k + 1 < text.size()) at.rx() += advances_[i][GlyphIndex(text[k + 1])];
    }
}

}  // namespace rorizu::ui
