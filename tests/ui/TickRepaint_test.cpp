#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <map>

#include "WindowDriving.h"

// What a tick repaints while a track plays: only what changed, and the window then shows exactly
// what a plain label shows on the skin.

namespace rorizu {
namespace {

using test::WindowFixture;

// The regions each watched widget was asked to repaint.
class PaintLog : public QObject {
public:
    explicit PaintLog(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* w : widgets) {
            w->installEventFilter(this);
            painted[w];
        }
    }
    std::map<const QObject*, QRegion> painted;
    void Clear()
    {
        for (auto& [w, region] : painted) region = QRegion();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// The window's pixels where `widget` is, as the window shows them: its backing store, which each
// repaint updates only where it was asked to.
QImage Shown(QWidget& window, const QWidget* widget)
{
    const QRect area(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    return window.screen()
        ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What a plain label with the same text, font and colour shows there on the skin's background.
QImage OnTheSkin(ui::TForm1& f1, const QLabel* label)
{
    QImage image = f1.Image2->grab(QRect(label->pos() - f1.Image2->pos(), label->size()))
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QLabel plain(label->text());
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.setAttribute(Qt::WA_TranslucentBackground);
    plain.resize(label->size());
    plain.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(TickRepaint, OnlyTheChangedGlyphsOfTheTimeCodeAreRepaintedAndTheWindowShowsWhatALabelShows)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    // Long enough for the minutes to change; the digits "1" kern with each other in the skin's font,
    // so the hundredths, seconds and minutes passing 10 and 11 move the glyphs after them.
    test::OpenThroughDialog(w, "/m/long.wav", test::FakeMediaDevice::Medium{3'600'000});
    QTest::mouseClick(f1.BitBtn1, Qt::LeftButton);  // Play
    QApplication::processEvents();
    // The test alone ticks: a timer's tick between a repaint and the look at the window would
    // change the text after the window was painted.
    f1.Timer1->OnTimer = {};
    PaintLog log{f1.Label2, f1.Label3, f1.Label5, f1.Image4, f1.Image10};

    const struct {
        std::int32_t from, to, step;  // positions, ms
    } spans[] = {{0, 1'300, 10}, {9'900, 12'200, 10}, {59'950, 60'050, 10}, {659'990, 671'000, 997}};
    int hundredthsOnly = 0;
    for (const auto& span : spans) {
        w.device->SetPosition(span.from);
        w.device->Play();
        f1.Timer1Timer();
        QApplication::processEvents();
        for (std::int32_t at = span.from + span.step; at <= span.to; at += span.step) {
            const QString before = f1.Label2->text();
            const int thumbWas = f1.Image4->x();
            log.Clear();
            w.device->Advance(span.step);
            f1.Timer1Timer();
            QApplication::processEvents();
            const QString now = f1.Label2->text();
            SCOPED_TRACE(before.toStdString() + " to " + now.toStdString());

            EXPECT_TRUE(log.painted[f1.Label3].isEmpty()) << "the length did not change";
            EXPECT_TRUE(log.painted[f1.Label5].isEmpty()) << "nor did the title";
            EXPECT_TRUE(log.painted[f1.Image10].isEmpty()) << "nor did the volume";
            if (f1.Image4->x() == thumbWas) {
                EXPECT_TRUE(log.painted[f1.Image4].isEmpty()) << "the seek thumb did not move";
            }
            if (before.size() == now.size() && before.left(9) == now.left(9) && before != now) {
                ++hundredthsOnly;
                EXPECT_LE(log.painted[f1.Label2].boundingRect().width(), f1.Label2->width() / 3)
                    << "only the hundredths changed";
            }
            // Drawn afresh (which the log would count as repaints), each time code is what the window
            // shows after its partial repaints.
            for (const QLabel* label : {static_cast<const QLabel*>(f1.Label2), static_cast<const QLabel*>(f1.Label3)}) {
                const QImage shown = Shown(f1, label);
                const QImage expected = OnTheSkin(f1, label);
                ASSERT_EQ(shown.size(), expected.size());
                ASSERT_TRUE(shown == expected)
                    << (label == f1.Label2 ? "position" : "length") << ": not what a label shows on the skin";
            }
        }
    }
    EXPECT_GT(hundredthsOnly, 100);
}

}  // namespace
}  // namespace rorizu

namespace rorizu {
namespace {

// How the window's repaints come: sent at once (a sync the caller waits for) or posted to the event
// loop (one more pass of it, and a wake-up of its own).
class UpdateRequestLog : public QObject {
public:
    explicit UpdateRequestLog(QWidget& window) { window.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) ++count;
        return false;
    }
};

// What the window shows of `widget`'s place, drawn afresh: the panel under it with all it holds.
QImage DrawnAfresh(ui::TForm1& f1, const QWidget* widget)
{
    return f1.Panel3->grab(widget->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(TickRepaint, ATickPaintsWhatItChangedBeforeItReturnsInOneUpdateAndLeavesNoneForTheEventLoop)
{
    test::WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    // 20 s: the seek thumb moves every few ticks, the time code on every one.
    test::OpenThroughDialog(w, "/m/twenty.wav", test::FakeMediaDevice::Medium{20'000});
    QTest::mouseClick(f1.BitBtn1, Qt::LeftButton);  // Play
    QApplication::processEvents();
    f1.Timer1->OnTimer = {};
    w.device->Play();
    // The time code shows where the tick before left the position: from the second tick on, each
    // shows a new one.
    for (int tick = 0; tick < 2; ++tick) {
        w.device->Advance(40);
        f1.Timer1Timer();
    }
    QApplication::processEvents();
    PaintLog log{f1.Label2, f1.Image4};
    UpdateRequestLog updates(f1);

    int thumbMoves = 0, timeCodeOnly = 0, resized = 0;
    for (int tick = 0; tick < 60; ++tick) {
        const QString before = f1.Label2->text();
        const int thumbWas = f1.Image4->x();
        log.Clear();
        updates.count = 0;
        w.device->Advance(40);
        f1.Timer1Timer();
        SCOPED_TRACE(before.toStdString() + " to " + f1.Label2->text().toStdString());
        ASSERT_NE(f1.Label2->text().toStdString(), before.toStdString());
        const bool thumbMoved = f1.Image4->x() != thumbWas;
        // A text of another length ("00:00:01:0-1" after "00:00:00:95") sizes the label anew.
        resized += f1.Label2->text().size() != before.size() ? 1 : 0;
        {
            ++(thumbMoved ? thumbMoves : timeCodeOnly);
            EXPECT_FALSE(log.painted[f1.Label2].isEmpty()) << "the new time code is painted within the tick";
            if (thumbMoved) {
                EXPECT_FALSE(log.painted[f1.Image4].isEmpty()) << "and the thumb where it went";
            }
            EXPECT_EQ(updates.count, 1) << "and shown once";
        }
        const int inTheTick = updates.count;
        QApplication::processEvents();
        EXPECT_EQ(updates.count, inTheTick) << "nothing was left for a pass of the event loop to paint";
        for (const QWidget* part : {static_cast<const QWidget*>(f1.Image3), static_cast<const QWidget*>(f1.Label2)}) {
            ASSERT_TRUE(Shown(f1, part) == DrawnAfresh(f1, part)) << "the window shows what is there";
        }
    }
    EXPECT_GT(thumbMoves, 5);
    EXPECT_GT(timeCodeOnly, 20);
    EXPECT_GE(resized, 2);
}

}  // namespace
}  // namespace rorizu
