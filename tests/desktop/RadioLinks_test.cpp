#include <gtest/gtest.h>

#include <QUrl>
#include <string>

#include "PlayerProcess.h"
#include "RadioServers.h"

// A station's link with no playlist extension whose server says it sends a playlist, given to the
// real player as a desktop gives it: the command line and a second start. It plays the station the
// playlist lists, on the real icecast2 server of the test set-up.

namespace rorizu {
namespace {

using test::Mpris;
using test::PlayerProcess;
using test::PumpUntil;
using test::RadioServers;

constexpr int kBoundMs = 40000;

class RadioLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
        ASSERT_FALSE(test::OnBus(test::kMprisService)) << "a player of an earlier test is still on the bus";
    }
    QString Link(const char* file, const char* type) const
    {
        return QString::fromStdString(servers.Http()) + QStringLiteral("/listen?of=") + QString::fromUtf8(file) +
               QStringLiteral("&as=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(type)));
    }
    bool Plays(const std::string& address)
    {
        return mpris.Url() == QString::fromStdString(address) && mpris.Status() == QStringLiteral("Playing");
    }

    RadioServers servers;
    Mpris mpris;
};

TEST_F(RadioLinks, ALinkServedAsAPlaylistOnTheCommandLineAndBySecondStartPlaysItsStation)
{
    PlayerProcess player({Link("named.pls", "audio/x-scpls")});
    ASSERT_TRUE(PumpUntil([&] { return test::OnBus(test::kMprisService) || !player.Running(); }))
        << "the player did not come onto the bus";
    EXPECT_TRUE(PumpUntil([&] { return Plays(servers.Mp3Stream()); }, kBoundMs))
        << mpris.Url().toStdString() << " " << mpris.Status().toStdString();

    PlayerProcess second({Link("named.xspf", "application/xspf+xml")});
    EXPECT_EQ(second.Finish(), 0) << "the second start hands its link over and ends";
    EXPECT_TRUE(PumpUntil([&] { return Plays(servers.OggStream()); }, kBoundMs))
        << mpris.Url().toStdString() << " " << mpris.Status().toStdString();

    mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
    EXPECT_EQ(player.Finish(), 0);
}

}  // namespace
}  // namespace rorizu
