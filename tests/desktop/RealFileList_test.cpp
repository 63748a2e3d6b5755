#include <gtest/gtest.h>

#include "PlayerProcess.h"

// A list of files in the shapes real collections hold (scripts/fixtures/realfiles.sh), handed to the
// real player on its command line: what the desktop is told is what is heard.

namespace rorizu {
namespace {

using test::Mpris;
using test::PlayerProcess;
using test::PumpUntil;

constexpr qlonglong kSecond = 1'000'000;

TEST(RealFileList, EachEntryIsToldWhileItPlaysWithItsLength)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
    ASSERT_FALSE(test::OnBus(test::kMprisService)) << "a player of an earlier test is still on the bus";
    test::MediaFolder media;
    Mpris mpris;
    // 8 s each: raw ADTS AAC, MP3 in a RIFF WAVE, Sun .au.
    const QStringList names{QStringLiteral("x.aac"), QStringLiteral("y.wav"), QStringLiteral("z.au")};
    media.Link(names[0], QStringLiteral("real-adts.aac"));
    media.Link(names[1], QStringLiteral("real-mp3-in.wav"));
    media.Link(names[2], QStringLiteral("real-s16be.au"));
    PlayerProcess player(names, media.Path());
    ASSERT_TRUE(PumpUntil([&] { return test::OnBus(test::kMprisService) || !player.Running(); }))
        << "the player did not come onto the bus";

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString url = test::UrlOf(media(name));
        // Told as the entry that plays, its position moving on from its start: not the entry before
        // standing at 0 while this one is heard.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return mpris.Url() == url && mpris.Status() == QStringLiteral("Playing") &&
                       mpris.PositionUs() >= 2 * kSecond;
            },
            30000))
            << "now " << mpris.Url().toStdString() << " " << mpris.Status().toStdString() << " at "
            << mpris.PositionUs() << " us";
        const qlonglong length = mpris.Metadata().value(QStringLiteral("mpris:length")).toLongLong();
        EXPECT_GE(length, 8 * kSecond);
        EXPECT_LE(length, 8 * kSecond + kSecond / 10);
    }
    mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
    EXPECT_EQ(player.Finish(), 0);
    EXPECT_TRUE(PumpUntil([] { return !test::OnBus(test::kMprisService); }, 5000));
}

}  // namespace
}  // namespace rorizu
