#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "ui/TickPacer.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// A player at rest ticks once a second, yet what a click changes is shown in the same turn of
// the event loop, not up to a second later.
TEST(RestingTick, AClickAtRestIsShownAtOnce)
{
    WindowFixture w;
    auto& f1 = w.form1();
    test::ShowActive(f1);
    test::OpenThroughDialog(w, "/m/a.wav");
    w.device->Advance(1500);
    QTest::mouseClick(f1.BitBtn2, Qt::LeftButton);  // Stop
    ASSERT_TRUE(test::PumpUntil([&] { return f1.Timer1->EffectiveInterval() == TickPacer::kIdleIntervalMs; }));
    const QString atRest = f1.Label2->text();
    ASSERT_EQ(atRest.toStdString(), "00:00:00:00");

    QTest::mouseClick(f1.BitBtn1, Qt::LeftButton);  // Play
    QApplication::processEvents();
    EXPECT_EQ(f1.Label2->text().toStdString(), "00:00:00:0-1") << "the tick after the click has not run";
    EXPECT_EQ(f1.Timer1->EffectiveInterval(), TickPacer::kPlaybackIntervalMs) << "playback alone moves";

    // A held scan button gets the full rate back, and letting it go the playback rate.
    QTest::mousePress(f1.BitBtn5, Qt::LeftButton);
    ASSERT_TRUE(test::PumpUntil([&] { return f1.Timer1->EffectiveInterval() == TickPacer::kBusyIntervalMs; }));
    QTest::mouseRelease(f1.BitBtn5, Qt::LeftButton);
    ASSERT_TRUE(test::PumpUntil([&] { return f1.Timer1->EffectiveInterval() == TickPacer::kPlaybackIntervalMs; }));
}

// The tick that meets a lone track's end rewinds it after writing its time codes: the tick after
// it comes at the playing pace, not a second later, and only then does the timer rest.
TEST(RestingTick, ALoneTracksRewindIsShownAtThePlayingPace)
{
    WindowFixture w;
    auto& f1 = w.form1();
    test::ShowActive(f1);
    test::OpenThroughDialog(w, "/m/a.wav");
    w.device->Advance(w.device->Length());
    ASSERT_TRUE(test::PumpUntil([&] { return w.device->Mode() == MediaMode::Stopped; }));
    const std::string shown = f1.Label2->text().toStdString();
    EXPECT_NE(shown, "00:00:00:00") << "written before the rewind";
    EXPECT_EQ(f1.Timer1->EffectiveInterval(), TickPacer::kPlaybackIntervalMs) << "with " << shown << " on screen";
    ASSERT_TRUE(test::PumpUntil([&] { return f1.Label2->text().toStdString() == "00:00:00:00"; }));
    ASSERT_TRUE(test::PumpUntil([&] { return f1.Timer1->EffectiveInterval() == TickPacer::kIdleIntervalMs; }));
}

}  // namespace
}  // namespace rorizu
