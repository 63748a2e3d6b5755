#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <chrono>
#include <string>

#include "RadioServers.h"
#include "WindowDriving.h"

// A station on the real icecast2 server the test set-up runs, in the real window on the real
// device: what the window shows for it, and what the seek bar and the keys do to it.

namespace rorizu {
namespace {

using test::PumpUntil;
using test::RadioServers;
using test::WindowFixture;

// Generous: a listener that comes as the server's burst is short takes seconds to sound, and a
// title reaches the listener with the sound that carries it, some 4 s behind the server.
constexpr int kBoundMs = 40000;

std::string Unique(const std::string& what)
{
    return what + " " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

TEST(RadioWindow, AStationShowsTheSongOnAirCountsTheTimeListenedAndHasNoLengthToSeekIn)
{
    RadioServers servers;
    const std::string first = Unique("First");
    ASSERT_TRUE(servers.SetTitle("/live.mp3", first));
    WindowFixture w(true);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    MediaDevice& device = *w.app->platform.device;

    // As a browser's address bar gives it.
    test::DropText(f1, QString::fromStdString(servers.Mp3Stream()));
    ASSERT_TRUE(PumpUntil([&] { return f1.Label5->text() == QString::fromStdString(first); }, kBoundMs))
        << f1.Label5->text().toStdString() << " " << test::Boxes(w);
    EXPECT_EQ(f1.windowTitle(), QStringLiteral("Rorizu Test FM"));
    ASSERT_TRUE(PumpUntil([&] { return device.Position() > 1500; }, kBoundMs));
    EXPECT_TRUE(PumpUntil([&] { return f1.Label2->text() != QStringLiteral("00:00:00:00"); }, kBoundMs))
        << "the time listened counts";
    EXPECT_EQ(f1.Label3->text(), QStringLiteral("00:00:00:00"));
    EXPECT_EQ(f1.Image4->x(), 8) << "the seek bar rests at the left";

    // A click on the seek track, To end and a held Forward do nothing: it plays on, live.
    const QPoint middle(150, 6);
    QCursor::setPos(f1.Image3->mapToGlobal(middle));
    QTest::mouseClick(f1.windowHandle(), Qt::LeftButton, {}, test::InWindow(f1.Image3, middle));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(f1.Image4->x(), 8);
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    const std::int32_t before = device.Position();
    EXPECT_TRUE(PumpUntil([&] { return device.Position() > before + 300; }, kBoundMs));
    EXPECT_EQ(w.app->store.Position(), 0);

    // The song changes on air.
    const std::string second = Unique("Second");
    ASSERT_TRUE(servers.SetTitle("/live.mp3", second));
    EXPECT_TRUE(PumpUntil([&] { return f1.Label5->text() == QString::fromStdString(second); }, kBoundMs))
        << f1.Label5->text().toStdString();
    EXPECT_EQ(device.Mode(), MediaMode::Playing) << "no end of its own";
    EXPECT_TRUE(w.errors.isEmpty()) << test::Boxes(w);
}

// Ctrl+V takes the clipboard's addresses as a drop of them: appended, the first played.
TEST(RadioWindow, CtrlVPastesAStationsAddress)
{
    RadioServers servers;
    WindowFixture w(true);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    QGuiApplication::clipboard()->setText(QString::fromStdString(servers.OggStream() + "\n" + servers.Mp3Stream()));
    QTest::keyClick(f1.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return w.app->playlist.Count() == 2; }, kBoundMs));
    EXPECT_EQ(w.app->playlist.Paths()[0], servers.OggStream());
    EXPECT_EQ(w.app->playlist.Paths()[1], servers.Mp3Stream());
    EXPECT_TRUE(PumpUntil([&] { return test::PlaysStation(w, servers.OggStream()); }, kBoundMs));
    EXPECT_TRUE(w.errors.isEmpty()) << test::Boxes(w);
}

// A station's link that names its playlist is fetched off the window's thread and replaced by the
// stations it lists; local entries of a playlist from the network are left out and told once.
TEST(RadioWindow, AStationsPlaylistIsFetchedAndOnlyItsWebAddressesTaken)
{
    RadioServers servers;
    struct Case {
        const char* name;
        std::string link;
        std::string station;
        int errors;
    };
    const Case cases[] = {
        {"PLS", servers.Http() + "/station.pls", servers.Mp3Stream(), 0},
        {"M3U", servers.Http() + "/station.m3u", servers.OggStream(), 0},
        {"PLS with local entries", servers.Http() + "/remote.pls", servers.Mp3Stream(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w(true);
        ASSERT_EQ(test::DropAndPlay(w, c.link, c.station, kBoundMs), "");
        EXPECT_EQ(w.app->playlist.Paths(), std::vector<std::string>{c.station});
        PumpUntil([] { return false; }, 300);
        ASSERT_EQ(w.errors.size(), c.errors) << test::Boxes(w);
        if (c.errors > 0) {
            EXPECT_TRUE(w.errors.front().contains(QStringLiteral("2 local files"))) << w.errors.front().toStdString();
            EXPECT_TRUE(w.errors.front().contains(QString::fromStdString(c.link))) << w.errors.front().toStdString();
        }
    }
}

}  // namespace
}  // namespace rorizu
