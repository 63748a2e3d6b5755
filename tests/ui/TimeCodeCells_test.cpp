#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <vector>

#include "ui/Fonts.h"
#include "ui/PictureBox.h"
#include "ui/TimeCodeLabel.h"

// A time code's cells over its backdrop are drawn once and copied when the same glyphs come back
// to the same place: the window must still show what a fresh drawing shows, also after the label's
// colour, font or place changed under what was kept.

namespace rorizu {
namespace {

// A backdrop whose every column and row differ, so a copy made over another part of it shows.
QPixmap Stripes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient across(0, 0, size.width(), size.height() / 3.0);
    across.setColorAt(0, QColor(20, 30, 90));
    across.setColorAt(0.5, QColor(200, 60, 10));
    across.setColorAt(1, QColor(10, 160, 60));
    across.setSpread(QGradient::ReflectSpread);
    painter.fillRect(image.rect(), across);
    painter.end();
    return QPixmap::fromImage(image);
}

// The window's pixels where the label is: its backing store, which each repaint updates only where
// it was asked to.
QImage Shown(QWidget& window, const QWidget& label)
{
    return window.screen()
        ->grabWindow(window.winId(), label.x(), label.y(), label.width(), label.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The same place drawn afresh, the backdrop and the label's whole text.
QImage DrawnAfresh(QWidget& window, const QWidget& label)
{
    return window.grab(label.geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Hundredths and tenths through a second and into the next, as a playing track's time code goes.
std::vector<QString> ASecondOfTimeCodes()
{
    std::vector<QString> texts;
    for (int ms = 59'000; ms <= 60'200; ms += 40) {
        texts.push_back(QStringLiteral("00:%1:%2:%3")
                            .arg(ms / 60'000, 2, 10, QLatin1Char('0'))
                            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                            .arg(ms / 10 % 100, 2, 10, QLatin1Char('0')));
    }
    return texts;
}

TEST(TimeCodeCells, CellsShownAgainAreCopiedAndTheWindowShowsAFreshDrawingAfterEveryChange)
{
    QWidget window;
    window.resize(220, 60);
    auto* backdrop = new ui::PictureBox(&window);
    backdrop->setGeometry(window.rect());
    backdrop->SetPicture(Stripes(window.size()));
    auto* label = new ui::TimeCodeLabel(QStringLiteral("00:00:59:00"), &window);
    label->setFont(ui::SkinFont(QStringLiteral("Tahoma"), 11));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0xc0, 0xc0));
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setTextFormat(Qt::PlainText);
    label->move(23, 17);
    label->setFixedSize(label->sizeHint());
    label->SetBackdrop(backdrop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();

    const std::vector<QString> texts = ASecondOfTimeCodes();
    // Each round goes from the last text to the first, as the next rounds do.
    label->SetText(texts.back());
    QApplication::processEvents();
    // Shows each text as a tick does, its changed cells repainted, and holds the window to a fresh
    // drawing after each.
    const auto showAll = [&](const char* round) {
        SCOPED_TRACE(round);
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            label->SetText(text);
            QApplication::processEvents();
            ASSERT_EQ(label->text(), text);
            ASSERT_TRUE(Shown(window, *label) == DrawnAfresh(window, *label));
        }
    };

    showAll("first round: every cell drawn");
    const ui::TimeCodeLabel::CellCounts first = label->Cells();
    EXPECT_GT(first.drawn, 20) << "the ticks' cells are drawn over the backdrop";

    showAll("the same texts again");
    const ui::TimeCodeLabel::CellCounts again = label->Cells();
    EXPECT_EQ(again.drawn, first.drawn) << "the same glyphs in the same places are not drawn anew";
    EXPECT_GE(again.copied - first.copied, static_cast<int>(texts.size()) - 1) << "they are copied";

    // Each change leaves what was kept wrong: shown again, every cell must be drawn anew.
    palette.setColor(QPalette::WindowText, QColor(0x40, 0xff, 0x40));
    label->setPalette(palette);
    showAll("in another colour");
    label->move(label->x() + 7, label->y() + 3);
    showAll("over another part of the backdrop");
    backdrop->SetPicture(Stripes(window.size()).transformed(QTransform().scale(-1, 1)));
    label->SetBackdrop(backdrop);
    showAll("over another backdrop");
    label->setFont(ui::SkinFont(QStringLiteral("Tahoma"), 10));
    showAll("in another size");
}

}  // namespace
}  // namespace rorizu
