#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "../ui/WindowDriving.h"
#include "Driving.h"
#include "OwnRadioServers.h"
#include "RadioServers.h"
#include "TestKit.h"
#include "Watchdog.h"

// The station's server killed while the real window plays it: the caption says the player
// reconnects, the window answers throughout, and either the sound comes back with no box (the
// server back within the tries) or one box names the address and the list goes on to the next
// entry (the server gone for good). A Stop meanwhile ends the tries.

namespace rorizu {
namespace {

using test::Fixture;
using test::PumpUntil;
using test::RadioServers;
using test::Watchdog;
using test::WindowFixture;

constexpr int kBoundMs = 40000;
const QString kReconnecting = QString::fromUtf8("Переподключение…");

// The window shown, the station first and a local file after it: the station plays and has
// sounded a while. Empty once it has, else what came instead.
std::string PlayStationThenFile(WindowFixture& w, const RadioServers& servers)
{
    if (!test::ShowActive(w.form1())) return "the window was never active";
    w.form1().OpenFiles({servers.Mp3Stream(), Fixture("cbr.mp3")});
    if (!PumpUntil([&] { return test::IsPlaying(w, servers.Mp3Stream()); }, kBoundMs))
        return "the station never played: " + test::Joined(w.errors);
    if (!PumpUntil([&] { return test::Device(w).Position() > 500; }, kBoundMs)) return "the station never sounded";
    return w.errors.isEmpty() ? std::string() : "boxes: " + test::Joined(w.errors);
}

// Kills the server and waits until the caption says the player reconnects; empty once it does,
// else the caption and the boxes that came instead.
std::string KillAndSeeTheTries(WindowFixture& w, const RadioServers& servers)
{
    servers.KillIcecast();
    PumpUntil([&] { return w.form1().windowTitle() == kReconnecting || !w.errors.isEmpty(); }, kBoundMs);
    if (w.form1().windowTitle() == kReconnecting) return {};
    return "the caption reads " + w.form1().windowTitle().toStdString() + "; " + test::Joined(w.errors);
}

// Each on radio servers of its own, the window playing the station with a local file after it.
class RadioReconnect : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(PlayStationThenFile(w, station.servers), ""); }

    test::OwnRadioServers station;
    WindowFixture w{true};
};

TEST_F(RadioReconnect, AServerBackWithinTheTriesPlaysOnWithNoBox)
{
    Watchdog watchdog;
    ASSERT_EQ(KillAndSeeTheTries(w, station.servers), "");
    // Started beside the window's thread, which the watch keeps an eye on.
    std::atomic<bool> started{false};
    std::string failed;
    std::thread starter([&] {
        try {
            station.servers.Start();
        } catch (const std::exception& e) {
            failed = e.what();
        }
        started = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return started && w.form1().windowTitle() != kReconnecting; }, kBoundMs));
    starter.join();
    ASSERT_TRUE(failed.empty()) << failed;
    const std::int32_t at = test::Device(w).Position();
    EXPECT_TRUE(PumpUntil([&] { return test::Device(w).Position() > at + 500; }, kBoundMs)) << "it sounds again";
    watchdog.Stop();
    std::cout << "    longest wait of a queued call: " << watchdog.Longest().count() << " ms\n";
    EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
    EXPECT_TRUE(test::IsPlaying(w, station.servers.Mp3Stream()));
    EXPECT_EQ(w.app->playlist.ItemIndex(), 0);
    EXPECT_TRUE(w.errors.isEmpty()) << test::Joined(w.errors);
}

TEST_F(RadioReconnect, AServerGoneForGoodIsOneBoxAfterTheTriesAndTheListGoesOn)
{
    Watchdog watchdog;
    ASSERT_EQ(KillAndSeeTheTries(w, station.servers), "");
    ASSERT_TRUE(PumpUntil([&] { return !w.errors.isEmpty(); }, kBoundMs));
    EXPECT_TRUE(PumpUntil([&] { return test::IsPlaying(w, Fixture("cbr.mp3")); }, kBoundMs)) << "the list goes on";
    test::Pump(500);
    watchdog.Stop();
    std::cout << "    longest wait of a queued call: " << watchdog.Longest().count() << " ms\n";
    EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
    ASSERT_EQ(w.errors.size(), 1) << test::Joined(w.errors);
    EXPECT_TRUE(w.errors.front().contains(QString::fromStdString(station.servers.Mp3Stream())))
        << test::Joined(w.errors);
    EXPECT_TRUE(w.errors.front().contains(QStringLiteral("refused"))) << test::Joined(w.errors);
}

TEST_F(RadioReconnect, StopWhileTryingEndsTheTries)
{
    ASSERT_EQ(KillAndSeeTheTries(w, station.servers), "");
    Watchdog watchdog;
    QTest::mouseClick(w.form1().BitBtn2, Qt::LeftButton);
    // Longer than the tries would have lasted.
    test::Pump(12000);
    watchdog.Stop();
    EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
    EXPECT_EQ(test::Device(w).Mode(), MediaMode::Stopped);
    EXPECT_NE(w.form1().windowTitle(), kReconnecting);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 0) << "a stop does not go on";
    EXPECT_TRUE(w.errors.isEmpty()) << test::Joined(w.errors);
}

}  // namespace
}  // namespace rorizu
