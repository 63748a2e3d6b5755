#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

#include "PlayerProcess.h"
#include "RadioServers.h"
#include "RunQueue.h"

// A station given to the real player as a desktop gives it (the command line, MPRIS OpenUri), on the
// real icecast2 server the test set-up runs; what the media controls see of it.

namespace rorizu {
namespace {

using test::LoopbackSocket;
using test::Mpris;
using test::MprisSignals;
using test::PlayerProcess;
using test::PumpUntil;
using test::RadioServers;

// Generous: a listener that comes as the server's burst is short takes seconds to sound, and a
// title reaches the listener with the sound that carries it, some 4 s behind the server.
constexpr int kBoundMs = 40000;

QString Unique(const QString& what)
{
    return what + QLatin1Char(' ') + QString::number(std::chrono::steady_clock::now().time_since_epoch().count());
}

class RadioDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
        ASSERT_FALSE(test::OnBus(test::kMprisService)) << "a player of an earlier test is still on the bus";
    }
    void Quit(PlayerProcess& player)
    {
        mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
        EXPECT_EQ(player.Finish(), 0);
    }
    bool TitleIs(const QString& title) { return mpris.Metadata().value(QStringLiteral("xesam:title")) == title; }

    RadioServers servers;
    Mpris mpris;
};

TEST_F(RadioDesktop, AStationOnTheCommandLinePlaysAndTellsEachSongOnAir)
{
    const QString first = Unique(QStringLiteral("First"));
    ASSERT_TRUE(servers.SetTitle("/live.mp3", first.toStdString()));
    MprisSignals told;
    const QString address = QString::fromStdString(servers.Mp3Stream());
    PlayerProcess player({address});
    ASSERT_TRUE(PumpUntil([&] { return test::OnBus(test::kMprisService) || !player.Running(); }))
        << "the player did not come onto the bus";
    ASSERT_TRUE(PumpUntil([&] { return mpris.Status() == QStringLiteral("Playing"); }, kBoundMs)) << "it plays";
    ASSERT_TRUE(PumpUntil([&] { return TitleIs(first); }, kBoundMs))
        << mpris.Metadata().value(QStringLiteral("xesam:title")).toString().toStdString();
    const QVariantMap m = mpris.Metadata();
    EXPECT_EQ(m.value(QStringLiteral("xesam:url")).toString(), address);
    EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), 0);
    EXPECT_FALSE(mpris.Get(QStringLiteral("CanSeek")).toBool());

    const QString second = Unique(QStringLiteral("Second"));
    ASSERT_TRUE(servers.SetTitle("/live.mp3", second.toStdString()));
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (const QVariant& v : told.Told(QStringLiteral("Metadata")))
                if (test::AsMap(v).value(QStringLiteral("xesam:title")) == second) return true;
            return false;
        },
        kBoundMs))
        << "the new song told with PropertiesChanged";
    EXPECT_EQ(mpris.Status(), QStringLiteral("Playing"));
    Quit(player);
}

TEST_F(RadioDesktop, OpenUriTakesAWebAddressAndSaysItDoes)
{
    PlayerProcess player({});
    ASSERT_TRUE(PumpUntil([&] { return test::OnBus(test::kMprisService) || !player.Running(); }));
    const QStringList schemes = mpris.Get(QStringLiteral("SupportedUriSchemes"), test::kRoot).toStringList();
    EXPECT_TRUE(schemes.contains(QStringLiteral("http"))) << schemes.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(schemes.contains(QStringLiteral("https"))) << schemes.join(QLatin1Char(' ')).toStdString();
    const QString address = QString::fromStdString(servers.OggStream());
    mpris.Call(QStringLiteral("OpenUri"), {address});
    EXPECT_TRUE(
        PumpUntil([&] { return mpris.Url() == address && mpris.Status() == QStringLiteral("Playing"); }, kBoundMs))
        << mpris.Url().toStdString() << " " << mpris.Status().toStdString();
    Quit(player);
}

// The media controls' Stop while a station's server has taken the connection and says nothing: the
// player reads Stopped at once, not when the silence would have failed the open, and stays so past
// that time; the next station given to it plays.
TEST_F(RadioDesktop, StopWhileAStationConnectsStopsAtOnce)
{
    const LoopbackSocket silent(true);
    const QString station = QString::fromStdString(servers.Mp3Stream());
    PlayerProcess player({station});
    ASSERT_TRUE(PumpUntil([&] { return test::OnBus(test::kMprisService) || !player.Running(); }));
    ASSERT_TRUE(PumpUntil([&] { return mpris.Status() == QStringLiteral("Playing"); }, kBoundMs));
    const QString address = QString::fromStdString(silent.Address());
    test::HeldOff heldOff({player.Pid()});
    mpris.Call(QStringLiteral("OpenUri"), {address});
    mpris.Call(QStringLiteral("Stop"));
    const auto stoppedFrom = std::chrono::steady_clock::now();
    const auto heldOffFrom = heldOff.Total();
    ASSERT_TRUE(
        PumpUntil([&] { return mpris.Url() == address && mpris.Status() == QStringLiteral("Stopped"); }, kBoundMs))
        << mpris.Url().toStdString() << " " << mpris.Status().toStdString();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - stoppedFrom - (heldOff.Total() - heldOffFrom));
    std::cout << "    stopped in " << took.count() << " ms\n";
    EXPECT_LT(took.count(), 500);
    // Past the time the server's silence would have failed the open in.
    test::PumpUntil([] { return false; }, 7000);
    EXPECT_EQ(mpris.Status(), QStringLiteral("Stopped"));
    EXPECT_EQ(mpris.Url(), address);

    // The song on air reaches the title with the sound that carries it: the station is heard.
    const QString song = Unique(QStringLiteral("After the stop"));
    ASSERT_TRUE(servers.SetTitle("/live.mp3", song.toStdString()));
    mpris.Call(QStringLiteral("OpenUri"), {station});
    EXPECT_TRUE(PumpUntil(
        [&] { return mpris.Url() == station && mpris.Status() == QStringLiteral("Playing") && TitleIs(song); },
        kBoundMs))
        << mpris.Url().toStdString() << " " << mpris.Status().toStdString() << " "
        << mpris.Metadata().value(QStringLiteral("xesam:title")).toString().toStdString();
    Quit(player);
}

}  // namespace
}  // namespace rorizu
