#include <gtest/gtest.h>

#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <iostream>
#include <set>

#include "../ui/WindowDriving.h"
#include "Driving.h"
#include "MonitorRecorder.h"
#include "PrivatePulse.h"
#include "RadioServers.h"
#include "TestKit.h"
#include "ThrottledStream.h"
#include "Watchdog.h"

// A station whose network is slower than its sound at first: the caption tells the buffer's fill
// while it fills (the share of the sound it needs that comes: a quarter of real time is a third of
// the mark, then more as the network speeds up), gives way to the station once the sound goes, and
// the window answers all along.

namespace rorizu {
namespace {

using test::PumpUntil;
using test::RadioServers;
using test::ThrottledStream;
using test::Watchdog;
using test::WindowFixture;

constexpr int kBoundMs = 40000;

// The fill a buffering caption gives, or nothing for any other caption.
std::optional<int> BufferingPercent(const QString& caption)
{
    static const QRegularExpression pattern(QStringLiteral("^Буферизация… (\\d{1,3}) %$"));
    const QRegularExpressionMatch match = pattern.match(caption);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

TEST(RadioBuffering, TheCaptionTellsTheFillWhileTheStreamBuffersAndGivesWayOnceItSounds)
{
    RadioServers servers;
    // A 128 kb/s MP3 (16 000 bytes a second of sound): a quarter of that for four seconds, then
    // twice as fast as it plays.
    ThrottledStream stream(test::ReadBytes(servers.Dir() + "/www/tone.mp3"), "audio/mpeg",
                           {4000, std::chrono::seconds(4), 32000});
    // Heard at a sound server of the test's own, which nothing else plays to.
    test::PrivatePulse pulse;
    ASSERT_TRUE(pulse.Start());
    test::ScopedEnv server("PULSE_SERVER", pulse.server());
    test::MonitorRecorder monitor;
    ASSERT_EQ(monitor.error(), "");
    WindowFixture w(true);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    // The first pipeline and the network source are made before the watch: loading their plug-ins
    // is no wait on the network.
    test::DropText(f1, servers.Mp3Stream());
    ASSERT_TRUE(PumpUntil([&] { return test::IsPlaying(w, servers.Mp3Stream()); }, kBoundMs)) << test::Joined(w.errors);

    Watchdog watchdog;
    const auto dropped = test::Clock::now();
    test::DropText(f1, stream.Address());
    std::set<int> fills;
    std::optional<test::Clock::time_point> firstBuffering, lastBuffering;
    QString caption;
    const auto watch = [&] {
        caption = f1.windowTitle();
        if (const std::optional<int> fill = BufferingPercent(caption)) {
            fills.insert(*fill);
            lastBuffering = test::Clock::now();
            if (!firstBuffering) firstBuffering = lastBuffering;
        }
    };
    // Until the sound has gone on for three seconds without a break.
    std::optional<test::Clock::time_point> sounding;
    ASSERT_TRUE(PumpUntil(
        [&] {
            watch();
            sounding = monitor.FirstSoundLasting(dropped, std::chrono::seconds(3));
            return sounding.has_value();
        },
        kBoundMs))
        << caption.toStdString() << " " << test::Joined(w.errors);
    watchdog.Stop();
    const auto ms = [&](test::Clock::time_point at) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(at - dropped).count();
    };
    std::cout << "    fills shown:";
    for (const int fill : fills) std::cout << ' ' << fill;
    std::cout << "\n    after the drop: buffering shown from " << (firstBuffering ? ms(*firstBuffering) : -1) << " to "
              << (lastBuffering ? ms(*lastBuffering) : -1) << " ms, the sound went on from " << ms(*sounding)
              << " ms\n    longest wait of a queued call: " << watchdog.Longest().count() << " ms\n";

    EXPECT_TRUE(w.errors.isEmpty()) << test::Joined(w.errors);
    ASSERT_FALSE(fills.empty()) << "no buffering caption was shown";
    for (const int fill : fills) EXPECT_LT(fill, 100);
    // The fill the slow network gives (4 000 bytes a second of 16 000: some 31 % of the 80 % of real
    // time the sound must cover) is shown, and the fill moves as it comes; not a 0 that stays.
    EXPECT_GE(*fills.rbegin(), 20) << "the fill was never shown";
    EXPECT_GE(fills.size(), 3U) << "the fill did not move";
    EXPECT_LT(*firstBuffering, *sounding) << "shown before the sound";
    // Gone once the sound goes (the monitor hears it some tens of milliseconds late).
    EXPECT_LT(ms(*lastBuffering), ms(*sounding) + 500) << "still shown while it sounded";
    // ...and the caption is the station again (no icy-name: its host and path).
    EXPECT_FALSE(BufferingPercent(caption)) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("slow.mp3"))) << caption.toStdString();
    EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
}

}  // namespace
}  // namespace rorizu
