#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDBusConnection>
#include <chrono>
#include <iostream>
#include <string>

#include "Driving.h"
#include "TestFiles.h"
#include "app/Mpris.h"

// What the tick costs with a name that cannot be played current: a playlist line of tens of
// megabytes, once the advance has failed on it, stays the loaded track, and the tick (with all that
// follows it: the title label, the desktop's media controls) runs on every input and every second.

namespace rorizu::test {
namespace {

using namespace std::chrono_literals;

std::chrono::microseconds ThreadCpuTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto us = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return std::chrono::duration_cast<std::chrono::microseconds>(us(usage.ru_utime) + us(usage.ru_stime));
}

// The user-interface thread's CPU time for `ticks` ticks with `unplayable` the loaded track, left so
// by the advance: a tone plays to its end with `unplayable` and a missing file after it listed,
// the advance tries both, and stops at `unplayable` once round.
std::chrono::microseconds TicksWithCurrent(const std::string& unplayable, int ticks)
{
    TempDir dir;
    WindowFixture w(true);
    MprisService mpris(*w.app);
    EXPECT_TRUE(mpris.Publish()) << "the tick tells the media controls what changed";
    const std::string tone = WriteToneWav(dir, "tone.wav", 2000);
    OpenFile(w, tone);
    // A tick has seen it play before the load, which on a busy machine can outlast the tone: a
    // track no tick saw playing is not taken for one that reached its end.
    EXPECT_TRUE(PumpUntil([&] { return w.app->store.Position() > 0; }, kBoundMs));
    const std::string list = dir / "list.pls";
    WritePlaylistFile(list, {unplayable, dir / "missing.wav"});
    LoadPlaylist(w, list);
    // The advance over a name of 50 MB copies it several times under the sanitizers: some 10 s
    // alone, several times that on a machine busy with other work. The bound is for a player that
    // never gets there.
    constexpr int kAdvanceBoundMs = 180000;
    EXPECT_TRUE(PumpUntil(
        [&] {
            return w.app->state.CurrentTrackPath == unplayable && w.errors.size() == 2 && !Device(w).IsOpen() &&
                   w.app->state.AdvanceOpenFailed == 0;
        },
        kAdvanceBoundMs))
        << w.errors.size() << " errors; mode " << static_cast<int>(Device(w).Mode()) << ", position "
        << Device(w).Position() << ", entry " << w.app->playlist.ItemIndex() << " of " << w.app->playlist.Count();
    EXPECT_EQ(w.app->playlist.ItemIndex(), 0);
    Pump(200);

    const auto before = ThreadCpuTime();
    for (int i = 0; i < ticks; ++i) w.form1().Timer1Timer();
    return ThreadCpuTime() - before;
}

TEST(TickCost, ANameOfTensOfMegabytesCostsTheTickNoMoreThanAnyOther)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
    constexpr int kTicks = 100;
    const auto normal = TicksWithCurrent("/music/Artist/Some song.mp3", kTicks);
    const auto huge = TicksWithCurrent("/music/" + std::string(50'000'000, 'x') + ".mp3", kTicks);
    std::cout << "    " << kTicks << " ticks: " << normal.count() << " us with a normal name, " << huge.count()
              << " us with one of 50 MB\n";
    // Generous: a loaded machine makes any run dearer, and a tick that copies or searches the whole
    // name costs thousands of times as much.
    EXPECT_LT(huge, 3 * normal + 50ms);
}

}  // namespace
}  // namespace rorizu::test
