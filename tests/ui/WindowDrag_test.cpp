#include <gtest/gtest.h>

#include <QCursor>

#include "WindowDriving.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// Where the display window stands after a drag ends: centred on the video box (296, 80, 41 x 41
// in the client area), which for a 0 x 0 display window is 320, 142 from the main window's corner.
QPoint CentredDisplay(WindowFixture& w)
{
    return w.form1().pos() + QPoint(320, 142);
}

// Drags the main window by `picture` with the pointer: a press at `pressed` (the picture's own
// coordinates), moves of the pointer by each offset from the press, and a release where the last
// move left the pointer. After every move the pressed point of the picture must be under the
// pointer again, and the display window must not have moved.
void DragBy(WindowFixture& w, ui::PictureBox* picture, QWidget* panel, QPoint pressed, const std::vector<QPoint>& moves)
{
    auto& f1 = w.form1();
    const QPoint start = picture->mapToGlobal(pressed);
    const QPoint displayBefore = w.form2().pos();
    QCursor::setPos(start);
    QTest::mousePress(picture, Qt::LeftButton, {}, pressed);
    ASSERT_EQ(w.app->state.WindowDragActive, 1);
    QPoint pointer = start;
    for (const QPoint& offset : moves) {
        pointer = start + offset;
        QCursor::setPos(pointer);
        QTest::mouseMove(picture, picture->mapFromGlobal(pointer));
        const QPoint pressedOnScreen(f1.x() + 3 + panel->x() + picture->x() + pressed.x(),
                                     f1.y() + 30 + panel->y() + picture->y() + pressed.y());
        EXPECT_EQ(pressedOnScreen, pointer) << "after the move by " << offset.x() << "," << offset.y();
        EXPECT_EQ(w.form2().pos(), displayBefore) << "the display window stays during the drag";
    }
    QTest::mouseRelease(picture, Qt::LeftButton, {}, picture->mapFromGlobal(pointer));
    EXPECT_EQ(w.app->state.WindowDragActive, 0);
}

TEST(WindowDrag, PressedPointStaysUnderThePointerAndTheReleaseCentresTheDisplay)
{
    const std::vector<QPoint> moves = {{40, 25}, {-70, 5}, {3, -60}, {1, 1}, {0, 0}};
    struct Case {
        const char* name;
        ui::PictureBox* ui::TForm1::*picture;
        QWidget* ui::TForm1::*panel;
        QPoint pressed;
    };
    const Case cases[] = {
        {"title strip", &ui::TForm1::Image5, &ui::TForm1::menu, {50, 10}},
        {"body", &ui::TForm1::Image2, &ui::TForm1::Panel3, {100, 200}},
        {"body, near its corner", &ui::TForm1::Image2, &ui::TForm1::Panel3, {5, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        test::OpenThroughDialog(w, "/m/a.wav");
        ASSERT_EQ(w.form2().size(), QSize(0, 0)) << "a sound has no picture";
        const QPoint before = f1.pos();
        DragBy(w, f1.*(c.picture), f1.*(c.panel), c.pressed, moves);
        EXPECT_EQ(f1.pos(), before) << "the pointer came back to where it was pressed";
        EXPECT_EQ(w.form2().pos(), CentredDisplay(w));
        EXPECT_FALSE(w.form2().isVisible());
    }
}

TEST(WindowDrag, ReleaseStopsAPausedTrackAndLeavesAPlayingOnePlaying)
{
    struct Case {
        const char* name;
        bool pause;
        MediaMode after;
    };
    for (const Case c : {Case{"paused", true, MediaMode::Stopped}, Case{"playing", false, MediaMode::Playing}}) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        test::OpenThroughDialog(w, "/m/a.wav");
        w.device->Advance(700);
        if (c.pause) QTest::mouseClick(f1.BitBtn3, Qt::LeftButton);
        ASSERT_EQ(w.device->Mode(), c.pause ? MediaMode::Paused : MediaMode::Playing);
        const auto from = w.device->calls.size();
        DragBy(w, f1.Image5, f1.menu, {60, 12}, {{15, 9}});
        EXPECT_EQ(w.device->Mode(), c.after);
        EXPECT_EQ(w.device->Position(), 700) << "the release does not rewind";
        const auto calls = test::CallsSince(w, from);
        EXPECT_EQ(calls, c.pause ? std::vector<std::string>{"Stop"} : std::vector<std::string>{});
    }
}

TEST(WindowDrag, PressAndReleaseWithoutAMoveStillCentresTheDisplay)
{
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "a track loaded" : "no track");
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        if (loaded) test::OpenThroughDialog(w, "/m/a.wav");
        w.form2().move(10, 10);
        const QPoint before = f1.pos();
        const auto from = w.device->calls.size();
        QCursor::setPos(f1.Image2->mapToGlobal(QPoint(30, 150)));
        QTest::mouseClick(f1.Image2, Qt::LeftButton, {}, QPoint(30, 150));
        EXPECT_EQ(f1.pos(), before);
        // Without a load the display window keeps its first size, 185 x 155: its halves round
        // to 92 and 78 (halves to even).
        EXPECT_EQ(w.form2().size(), loaded ? QSize(0, 0) : QSize(185, 155));
        EXPECT_EQ(w.form2().pos(), f1.pos() + (loaded ? QPoint(320, 142) : QPoint(228, 64)));
        EXPECT_TRUE(test::CallsSince(w, from).empty()) << "a playing track, or none: the device is not touched";
    }
}

TEST(WindowDrag, AnyMouseButtonDragsTheWindow)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    const QPoint before = f1.pos();
    const QPoint start = f1.Image5->mapToGlobal(QPoint(40, 5));
    QCursor::setPos(start);
    QTest::mousePress(f1.Image5, Qt::RightButton, {}, QPoint(40, 5));
    QCursor::setPos(start + QPoint(25, 30));
    QTest::mouseMove(f1.Image5, f1.Image5->mapFromGlobal(start + QPoint(25, 30)));
    QTest::mouseRelease(f1.Image5, Qt::RightButton, {}, f1.Image5->mapFromGlobal(start + QPoint(25, 30)));
    EXPECT_EQ(f1.pos(), before + QPoint(25, 30));
    EXPECT_EQ(w.app->state.WindowDragActive, 0);
}

}  // namespace
}  // namespace rorizu
