#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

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
