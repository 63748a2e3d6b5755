/*
 * Follows the video display window through loading, resizing, clicks and timer ticks, with a fake
 * device that records the calls made to it. Loading a medium sets the display's size, and a resize
 * of the main window fits it again. Tests compare the recorded calls as well as the resulting
 * geometry, because the order around the pause matters. The main window is shown first in each
 * test, since resizing and activation are delivered through the event loop.
 */
#include <gtest/gtest.h>

#include <QCursor>

#include "WindowDriving.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// Changes the main window's outer width the way the platform does, and waits for its resize.
void ResizeMainWindow(ui::TForm1& f1, int outerWidth)
{
    f1.setFixedSize(outerWidth, f1.height());
    // BitBtn8 keeps its place 30 pixels from the right edge, so its position tells that the resize
    // was handled: width 290 puts it at x = 260. The function has to return void because ASSERT_EQ
    // leaves it with a plain return.
    test::PumpUntil([&] { return f1.BitBtn8->x() == outerWidth - 30; }, 5000);
    ASSERT_EQ(f1.BitBtn8->x(), outerWidth - 30);
}

TEST(DisplayWindow, ResizeRefitsALoadedVideoPausingAroundTheFit)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/clip.wmv", test::FakeMediaDevice::Medium{5000, 320, 240});
    ASSERT_EQ(w.form2().size(), QSize(38, 29));
    w.device->Advance(1200);
    // Something else moved the display window and the zoom: the refit starts again from 100 %.
    w.app->state.ZoomPercent = 55;
    w.form2().setGeometry(0, 0, 5, 5);
    // Remembers how many calls the opening made, so that the comparison below sees just those
    // caused by the resize.
    const auto from = w.device->calls.size();

    ResizeMainWindow(f1, 290);
    EXPECT_EQ(w.app->state.ZoomPercent, 12);
    EXPECT_EQ(w.form2().size(), QSize(38, 29));
    // The window is centred on a point of the main window. Half of 38 is 19 and half of 29 is cut
    // to 14, which gives an offset of 301 across and 128 down.
    EXPECT_EQ(w.form2().pos(), f1.pos() + QPoint(20 + 296 - 19 + 4, 20 + 80 - 14 + 42));
    // The picture first goes back to its full 320 x 240, then is fitted to 12 %: 38.4 x 28.8,
    // rounded to 38 x 29. Two Pause calls leave the device playing at the same position, as the
    // next checks show.
    EXPECT_EQ(test::CallsSince(w, from),
              (std::vector<std::string>{"SetDisplayRect 320x240", "Pause", "Pause", "SetDisplayRect 38x29"}));
    EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
    EXPECT_EQ(w.device->Position(), 1200);
    EXPECT_FALSE(w.form2().isVisible());
}

TEST(DisplayWindow, ResizeWithoutATrackLeavesTheDisplayAlone)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    w.app->state.ZoomPercent = 55;
    ResizeMainWindow(f1, 290);
    EXPECT_EQ(w.app->state.ZoomPercent, 55);
    EXPECT_EQ(w.form2().geometry(), QRect(372, 203, 185, 155));
    EXPECT_TRUE(w.device->calls.empty());
}

TEST(DisplayWindow, IsNeverShownByWhatThePlayerDoes)
{
    WindowFixture w;
    auto& f1 = w.form1();
    auto& f2 = w.form2();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/clip.wmv", test::FakeMediaDevice::Medium{5000, 320, 240});
    EXPECT_FALSE(f2.isVisible());
    EXPECT_EQ(w.device->display(), &f2) << "the display window is the device's picture surface";
    // Qt sets this attribute when a widget gets its native window, so it catches a creation that
    // isVisible() would not reveal.
    EXPECT_FALSE(f2.testAttribute(Qt::WA_WState_Created)) << "hidden, no native window is made for it";
    ResizeMainWindow(f1, 280);
    EXPECT_FALSE(f2.isVisible());
    QCursor::setPos(f1.Image5->mapToGlobal(QPoint(30, 10)));
    QTest::mouseClick(f1.Image5, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(f2.isVisible());
    for (int i = 0; i < 5; ++i) f1.Timer1Timer();
    EXPECT_FALSE(f2.isVisible());

    // A sound makes it 0 x 0, which the window takes exactly.
    test::OpenThroughDialog(w, "/m/song.mp3");
    EXPECT_EQ(f2.size(), QSize(0, 0));
    EXPECT_FALSE(f2.isVisible());
    EXPECT_FALSE(f2.testAttribute(Qt::WA_WState_Created)) << "no native window was ever made for it";
}

TEST(DisplayWindow, ClickGivesTheFocusBackToTheMainWindow)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    f1.BitBtn99Click();
    ASSERT_TRUE(test::ShowActive(w.form3()));
    ASSERT_EQ(QApplication::activeWindow(), &w.form3());

    // A press and release of the left button inside the window is a click.
    QTest::mouseClick(&w.form2(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(test::PumpUntil([&] { return QApplication::activeWindow() == &f1; }, 5000));
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr, &f1);

    // Other buttons are no click.
    ASSERT_TRUE(test::ShowActive(w.form3()));
    QTest::mouseClick(&w.form2(), Qt::RightButton, {}, QPoint(40, 40));
    // Something that must not happen cannot be waited for. Running the queued events once gives a
    // wrongly requested activation the chance to take effect before the check.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &w.form3());
}

}  // namespace
}  // namespace rorizu
