#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <iostream>
#include <random>

#include "Driving.h"
#include "TestFiles.h"

namespace rorizu::test {
namespace {

// How long each flood lasts: short in the test command, RORIZU_FLOOD_SECONDS=10 from
// bench/longrun.sh for the long run.
int FloodMs()
{
    const char* seconds = std::getenv("RORIZU_FLOOD_SECONDS");
    const int s = seconds ? std::atoi(seconds) : 0;
    return (s > 0 ? s : 2) * 1000;
}

constexpr int kTrackMs = 30000;

// A player playing a long track: no flood reaches its end by playing alone.
struct PlayingPlayer {
    TempDir dir;
    std::string track = WriteToneWav(dir, "long.wav", kTrackMs);
    WindowFixture w{true};

    PlayingPlayer()
    {
        OpenFile(w, track);
        EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
        EXPECT_TRUE(PumpUntil([&] { return Device(w).Position() > 200; }, kBoundMs));
    }

    // What every flood must leave: no error, the same playlist, the store inside its range, and
    // the same track still loaded.
    void ExpectSound(const PlaylistSnapshot& before)
    {
        EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
        EXPECT_EQ(Snapshot(w), before);
        EXPECT_GE(w.app->store.Position(), 0);
        EXPECT_LE(w.app->store.Position(), w.app->store.Max());
        EXPECT_EQ(w.app->store.Max(), Device(w).Length());
        EXPECT_TRUE(Device(w).IsOpen());
        EXPECT_EQ(Device(w).FileName(), track);
    }
};

enum class Button { Play, Stop, Pause };

TEST(InputFlood, PlayPauseStopAtUpToAThousandClicksASecond)
{
    PlayingPlayer pp;
    auto& w = pp.w;
    auto& f1 = w.form1();
    const PlaylistSnapshot before = Snapshot(w);

    // The device's mode each command must leave, whatever came before it.
    MediaMode expected = MediaMode::Playing;
    int userPaused = 0;  // only the transport commands set and clear it
    std::mt19937 random(7);
    std::string firstMismatch;
    long clicks = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < FloodMs()) {
        const auto button = static_cast<Button>(random() % 3);
        switch (button) {
        case Button::Play:
            QTest::mouseClick(f1.BitBtn1, Qt::LeftButton);
            expected = MediaMode::Playing;
            userPaused = 0;
            break;
        case Button::Stop:
            QTest::mouseClick(f1.BitBtn2, Qt::LeftButton);
            expected = MediaMode::Stopped;
            break;
        case Button::Pause:
            QTest::mouseClick(f1.BitBtn3, Qt::LeftButton);
            userPaused = expected == MediaMode::Paused ? 0 : 1;
            if (expected == MediaMode::Playing)
                expected = MediaMode::Paused;
            else if (expected == MediaMode::Paused)
                expected = MediaMode::Playing;
            break;
        }
        ++clicks;
        if (firstMismatch.empty() && (Device(w).Mode() != expected || w.app->state.UserPaused != userPaused))
            firstMismatch = "click " + std::to_string(clicks) + ": mode " + std::to_string(int(Device(w).Mode())) +
                            ", expected " + std::to_string(int(expected)) + "; UserPaused " +
                            std::to_string(w.app->state.UserPaused) + ", expected " + std::to_string(userPaused);
        // Events in between, and never more than one click a millisecond.
        do QApplication::processEvents();
        while (clock.elapsed() < clicks);
    }
    std::cout << "    " << clicks << " clicks in " << clock.elapsed() << " ms\n";
    EXPECT_TRUE(firstMismatch.empty()) << firstMismatch;

    Pump(300);
    EXPECT_EQ(Device(w).Mode(), expected);
    if (expected == MediaMode::Stopped) {
        EXPECT_EQ(w.app->store.Position(), 0);
    }
    EXPECT_EQ(w.app->state.UserPaused, userPaused);
    pp.ExpectSound(before);
}

struct Hold {
    std::string name;
    bool forward;
    bool paused;
};

void PrintTo(const Hold& hold, std::ostream* out)
{
    *out << hold.name;
}

class HeldScanButton : public ::testing::TestWithParam<Hold> {};

TEST_P(HeldScanButton, LeavesTheTrackWhereAScanMayAndInItsMode)
{
    PlayingPlayer pp;
    auto& w = pp.w;
    auto& f1 = w.form1();
    // From the middle, so that both directions have room.
    Device(w).SetPosition(kTrackMs / 2);
    w.app->store.SetPosition(kTrackMs / 2);
    QTest::mouseClick(f1.BitBtn1, Qt::LeftButton);
    if (GetParam().paused) QTest::mouseClick(f1.BitBtn3, Qt::LeftButton);
    ASSERT_EQ(Device(w).Mode(), GetParam().paused ? MediaMode::Paused : MediaMode::Playing);
    const PlaylistSnapshot before = Snapshot(w);
    const std::int32_t from = Device(w).Position();

    ui::SkinButton* button = GetParam().forward ? f1.BitBtn5 : f1.BitBtn4;
    TickCounter counter(w);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(GetParam().forward ? w.app->state.ScanForwardHeld : w.app->state.ScanBackHeld, 1);
    Pump(FloodMs());
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(w.app->state.ScanForwardHeld, 0);
    EXPECT_EQ(w.app->state.ScanBackHeld, 0);
    std::cout << "    " << counter.ticks() << " ticks held, from " << from << " ms to " << Device(w).Position()
              << " ms\n";
    EXPECT_GT(counter.ticks(), 10);

    Pump(300);
    if (GetParam().paused) {
        // A scan from rest leaves the device at rest (stopped) where it got to, the store with it,
        // and the user's pause keeps the tick from taking that for the end of the track.
        EXPECT_EQ(Device(w).Mode(), MediaMode::Stopped);
        EXPECT_EQ(w.app->store.Position(), Device(w).Position());
        EXPECT_EQ(w.app->state.UserPaused, 1);
    } else {
        EXPECT_EQ(Device(w).Mode(), MediaMode::Playing);
        EXPECT_EQ(w.app->state.UserPaused, 0);
    }
    if (!GetParam().forward) {
        EXPECT_LT(Device(w).Position(), from) << "a held Back went back";
    } else if (!GetParam().paused) {
        EXPECT_GT(Device(w).Position(), from) << "a held Forward went on";
    }
    pp.ExpectSound(before);
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldScanButton,
                         ::testing::Values(Hold{"ForwardWhilePlaying", true, false},
                                           Hold{"ForwardWhilePaused", true, true},
                                           Hold{"BackWhilePlaying", false, false},
                                           Hold{"BackWhilePaused", false, true}),
                         [](const auto& in) { return in.param.name; });

TEST(InputFlood, SeekThumbDraggedBackAndForthWhilePlaying)
{
    PlayingPlayer pp;
    auto& w = pp.w;
    auto& f1 = w.form1();
    const PlaylistSnapshot before = Snapshot(w);

    const QPoint grab(f1.Image4->width() / 2, f1.Image4->height() / 2);
    const QPoint trackLeft = f1.Image3->mapToGlobal(QPoint(0, f1.Image3->height() / 2));
    const int span = f1.Image3->width();
    QTest::mousePress(f1.Image4, Qt::LeftButton, {}, grab);
    ASSERT_EQ(w.app->state.SeekThumbHeld, 1);
    EXPECT_NE(Device(w).Mode(), MediaMode::Playing) << "held, the track waits";

    // Sweeps from beyond the left end to beyond the right end and back, a few pixels a move.
    long moves = 0;
    int x = -20, step = 7;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < FloodMs()) {
        x += step;
        if (x > span + 20 || x < -20) step = -step;
        QTest::mouseMove(f1.Image4, f1.Image4->mapFromGlobal(trackLeft + QPoint(x, 0)));
        QApplication::processEvents();
        ++moves;
        EXPECT_GE(w.app->store.Position(), 0);
        EXPECT_LE(w.app->store.Position(), w.app->store.Max());
    }
    // Let go inside the track: at its very end the next Play would start it over.
    const QPoint letGo = trackLeft + QPoint(span / 2, 0);
    QTest::mouseMove(f1.Image4, f1.Image4->mapFromGlobal(letGo));
    const std::int32_t releasedAt = w.app->store.Position();
    QTest::mouseRelease(f1.Image4, Qt::LeftButton, {}, f1.Image4->mapFromGlobal(letGo));
    std::cout << "    " << moves << " moves in " << clock.elapsed() << " ms, released at " << releasedAt << " ms\n";
    EXPECT_EQ(w.app->state.SeekThumbHeld, 0);
    EXPECT_EQ(Device(w).Mode(), MediaMode::Playing) << "it was playing at the press, so it plays on";
    EXPECT_NEAR(Device(w).Position(), releasedAt, 250) << "from where the thumb was let go";

    Pump(300);
    EXPECT_EQ(Device(w).Mode(), MediaMode::Playing);
    pp.ExpectSound(before);
}

}  // namespace
}  // namespace rorizu::test
