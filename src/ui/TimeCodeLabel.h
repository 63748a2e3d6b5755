#pragma once
#include <QLabel>
#include <QStaticText>
#include <array>

namespace rorizu::ui {

// A label for the time codes, which change on every tick while a track plays. It paints a text of
// digits, colons and minus signs from glyphs laid out once, instead of shaping the whole text on
// every repaint as a label does; the pixels are the same. Any other text (the captions shown
// before a track is loaded) is painted by the label itself.
class TimeCodeLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The glyph of each character of "0123456789:-", laid out on first use; none when it is empty.
    static constexpr int kGlyphCount = 12;
    static int GlyphIndex(QChar c);
    std::array<QStaticText, kGlyphCount> glyphs_;
    // How far each glyph moves the pen before each next one: the skin's font kerns some pairs
    // ("11" among them), as the label does for the whole text.
    std::array<std::array<qreal, kGlyphCount>, kGlyphCount> advances_{};
    bool laidOut_ = false;
};

}  // namespace rorizu::ui
