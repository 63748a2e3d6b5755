#pragma once
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStaticText>
#include <array>
#include <map>
#include <utility>

#include "ui/PictureBox.h"

namespace rorizu::ui {

// A label for the time codes, which change on every tick while a track plays. It paints a text of
// digits, colons and minus signs from glyphs laid out once, instead of shaping the whole text on
// every repaint as a label does; the pixels are the same. Any other text (the captions shown
// before a track is loaded) is painted by the label itself.
class TimeCodeLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Sets the text as setText does. When only glyphs of a time code change (the hundredths on
    // every tick, the seconds once a second), only where they are drawn is repainted, not the whole
    // label: the repaint, the picture under it and the copy to the screen shrink to a cell or two.
    void SetText(const QString& text);
    // Sets the text as SetText does, but leaves the glyphs' cells unmarked and returns them (in the
    // label's coordinates) for the caller's own repaint: the tick paints all it changed in one go.
    // A text that is not a time code of the same length returns the whole label.
    QRect TakeText(const QString& text);
    // The size the label asks for with its text (sizeHint). A time code's is remembered by its
    // length and width: it changes shape twice a second ("0-4" after "96"), and a label's size is
    // worked out by laying its whole text out.
    QSize TextSize();
    // The picture the label stands on, a sibling under it. While that picture covers the label and
    // has no transparency, the label paints the part of it under itself: a repaint of the label is
    // then one painting and not two. Set it again when its picture changes.
    void SetBackdrop(PictureBox* under);
    // How many repaints of glyphs over the backdrop were drawn, and how many were copied from what
    // an earlier one drew (the same glyphs in the same places).
    struct CellCounts {
        int drawn = 0;
        int copied = 0;
    };
    CellCounts Cells() const { return cellCounts_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The glyph of each character of "0123456789:-", laid out on first use; none when it is empty.
    static constexpr int kGlyphCount = 12;
    static int GlyphIndex(QChar c);
    // Whether `text` is painted from the glyphs, as the label is set up now.
    bool PaintsGlyphs(const QString& text) const;
    void LayOut();
    // Where the pen starts: at the left, centred from top to bottom, as a label places one line.
    // Laid out first.
    QPointF Origin();
    // The columns of the label where glyph `i` drawn with its pen at `x` may leave ink, with a
    // pixel to spare for anti-aliasing, over the label's whole height.
    QRect Cell(int i, qreal x) const;
    void UpdateOpaque();
    // Paints the backdrop, when the label stands on it opaquely, with `painter` on the label.
    void PaintBackdrop(QPainter& painter) const;
    // Draws the backdrop's part under the label, with `painter` on the label.
    void DrawBackdrop(QPainter& painter) const;
    // What `area` shows of the text: the backdrop and the glyphs reaching into it, drawn once for
    // each text and place that fills it, then copied. The time code's cells show the same few
    // glyphs again and again (the hundredths' hundred values in the same place), and a copy costs
    // a fraction of laying glyphs over the picture.
    QPixmap CellPixels(const QString& text, const QRect& area);
    // Draws the glyphs of `text` that reach into `area`, with `painter` on the label.
    void PaintGlyphs(QPainter& painter, const QString& text, const QRect& area);
    void ForgetCells();

    std::array<QStaticText, kGlyphCount> glyphs_;
    // How far each glyph moves the pen before each next one: the skin's font kerns some pairs
    // ("11" among them), as the label does for the whole text.
    std::array<std::array<qreal, kGlyphCount>, kGlyphCount> advances_{};
    // From each glyph's pen position, how far left its ink may begin and how far right it may end.
    std::array<std::pair<qreal, qreal>, kGlyphCount> ink_{};
    // How far each glyph alone moves the pen.
    std::array<qreal, kGlyphCount> lone_{};
    qreal lineHeight_ = 0;
    // Where the pen starts (Origin), kept until the label's size, font or margins change.
    QPointF origin_;
    bool originKnown_ = false;
    bool laidOut_ = false;
    QPointer<PictureBox> backdrop_;
    // Whether the label stands on the backdrop alone, which hides everything under it.
    bool covered_ = false;
    // CellPixels' drawings, by the area and the glyphs in it with their pens' places.
    QHash<QByteArray, QPixmap> cells_;
    // TextSize's answers, by the text's length and width.
    std::map<std::pair<qsizetype, qreal>, QSize> sizes_;
    CellCounts cellCounts_;
};

}  // namespace rorizu::ui
