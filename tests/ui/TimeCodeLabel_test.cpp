#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <string>
#include <vector>

#include "ui/Fonts.h"
#include "ui/TimeCodeLabel.h"

namespace rorizu {
namespace {

QImage Rendered(QLabel& label, const QString& text)
{
    label.setText(text);
    label.adjustSize();
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The time-code label draws glyph by glyph what a label draws from the whole text: not one pixel
// may differ, in either of the two sizes the main window uses, and for texts it leaves to the label.
TEST(TimeCodeLabel, PaintsExactlyWhatALabelPaints)
{
    const QString texts[] = {
        QStringLiteral("00:00:00:00"), QStringLiteral("00:00:00:0-1"), QStringLiteral("00:00:00:0-2"),
        QStringLiteral("01:23:45:67"), QStringLiteral("00:59:59:100"), QStringLiteral("99:11:88:0-1"),
        QStringLiteral("11:11:11:11"), QStringLiteral("17:71:47:74"),  QStringLiteral("10:41:14:0-1"),
        QStringLiteral("сейчас"),      QStringLiteral("всего"),        QStringLiteral("12:3a"),
    };
    for (const int pixelHeight : {11, 9}) {
        QLabel reference;
        ui::TimeCodeLabel label;
        for (QLabel* l : {&reference, static_cast<QLabel*>(&label)}) {
            l->setFont(ui::SkinFont(QStringLiteral("Tahoma"), pixelHeight));
            QPalette palette = l->palette();
            palette.setColor(QPalette::WindowText, QColor(0xc0, 0xc0, 0xc0));
            l->setPalette(palette);
            l->setAttribute(Qt::WA_TranslucentBackground);
        }
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(pixelHeight) + " px");
            const QImage expected = Rendered(reference, text);
            const QImage painted = Rendered(label, text);
            ASSERT_EQ(painted.size(), expected.size());
            EXPECT_TRUE(painted == expected);
            EXPECT_NE(painted, QImage(painted.size(), painted.format())) << "nothing was painted";
        }
    }
}

}  // namespace
}  // namespace rorizu

namespace rorizu {
namespace {

// The size the time code asks for, remembered by its text's length and width, is the size a label
// asks for with that text: for every text of a track's course (the digits "1" kern with each other),
// in both sizes, and once the font changed under what was remembered.
TEST(TimeCodeLabel, TextSizeIsTheSizeALabelAsksForWithTheText)
{
    std::vector<QString> texts = {
        QStringLiteral("00:00:00:00"),  QStringLiteral("00:00:00:0-1"), QStringLiteral("00:00:11:0-1"),
        QStringLiteral("11:11:11:11"),  QStringLiteral("11:11:11:0-1"), QStringLiteral("10:41:14:0-1"),
        QStringLiteral("00:59:59:100"), QStringLiteral("99:11:88:0-1"), QStringLiteral("всего"),
    };
    for (int ms = 0; ms < 2'000'000; ms += 7'919) {
        const int hundredths = ms / 10 % 100;
        texts.push_back(
            QStringLiteral("%1:%2:%3:%4")
                .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
                .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
                .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                .arg(hundredths < 10 ? QStringLiteral("0-%1").arg(hundredths) : QString::number(hundredths)));
    }
    ui::TimeCodeLabel label;
    for (const int pixelHeight : {11, 9, 11}) {
        label.setFont(ui::SkinFont(QStringLiteral("Tahoma"), pixelHeight));
        for (int round = 0; round < 2; ++round) {
            for (const QString& text : texts) {
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(pixelHeight) + " px");
                label.setText(text);
                QLabel plain(text);
                plain.setFont(label.font());
                ASSERT_EQ(label.TextSize(), plain.sizeHint());
            }
        }
    }
}

}  // namespace
}  // namespace rorizu
