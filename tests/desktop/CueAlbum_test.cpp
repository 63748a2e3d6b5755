#include <gtest/gtest.h>

#include <QDBusObjectPath>

#include "PlayerProcess.h"

// An album rip and its CUE sheet handed to the real player, as a file manager's "Open with" does:
// the sheet's tracks are what plays, each with its own title, number and length, seekable within
// itself, and each followed by the next.

namespace rorizu {
namespace {

using test::Mpris;
using test::PlayerProcess;
using test::PumpUntil;

constexpr qlonglong kSecond = 1'000'000;

class CueAlbumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
        ASSERT_FALSE(test::OnBus(test::kMprisService)) << "a player of an earlier test is still on the bus";
        media.Link(QStringLiteral("cue-album.flac"), QStringLiteral("cue-album.flac"));
        media.Link(QStringLiteral("Альбом.cue"), QStringLiteral("cue-1251.cue"));
    }

    // Waits until MPRIS tells track `number` of the album playing.
    bool PlaysTrack(int number, int boundMs = 15000)
    {
        return PumpUntil(
            [&] {
                const QVariantMap m = mpris.Metadata();
                return m.value(QStringLiteral("xesam:trackNumber")).toInt() == number &&
                       mpris.Status() == QStringLiteral("Playing");
            },
            boundMs);
    }

    test::MediaFolder media;
    Mpris mpris;
};

TEST_F(CueAlbumTest, TheSheetsTracksPlayAsFilesOfTheirOwn)
{
    PlayerProcess player({QStringLiteral("Альбом.cue")}, media.Path());
    ASSERT_TRUE(PumpUntil([&] { return test::OnBus(test::kMprisService) || !player.Running(); }));
    ASSERT_TRUE(PlaysTrack(1)) << "title now: " << mpris.Metadata().value("xesam:title").toString().toStdString();

    const struct {
        int number;
        const char* title;
        qlonglong length;
    } tracks[] = {{1, "Первый", 2'507'000}, {2, "Второй", 3'093'000}, {3, "Третий", 4'000'000}};
    QVariantMap m = mpris.Metadata();
    EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QString::fromUtf8(tracks[0].title));
    EXPECT_EQ(m.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Тестовый альбом"));
    EXPECT_EQ(m.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Rorizu Tests")});
    EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), tracks[0].length);

    // Track 1 plays to its end and track 2 follows by itself.
    ASSERT_TRUE(PlaysTrack(2)) << "the advance inside the file";
    m = mpris.Metadata();
    EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QString::fromUtf8(tracks[1].title));
    EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), tracks[1].length);
    EXPECT_LT(mpris.PositionUs(), 2 * kSecond) << "counted from track 2's start";

    // A seek inside track 2 counts from its start; past its end is track 3.
    const QString id = mpris.TrackId();
    mpris.Call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(id)), 2 * kSecond});
    EXPECT_TRUE(PumpUntil([&] {
        const qlonglong at = mpris.PositionUs();
        return at >= 2 * kSecond && at <= tracks[1].length;
    }));
    mpris.Call(QStringLiteral("Seek"), {5 * kSecond});
    ASSERT_TRUE(PlaysTrack(3));
    m = mpris.Metadata();
    EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QString::fromUtf8(tracks[2].title));
    EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), tracks[2].length);

    // From track 3, the last, the list wraps to track 1.
    ASSERT_TRUE(PlaysTrack(1, 20000));
    mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
    EXPECT_EQ(player.Finish(), 0);
}

}  // namespace
}  // namespace rorizu
