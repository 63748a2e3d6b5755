#include <gtest/gtest.h>

#include <QFile>

#include "PlayerProcess.h"

// A playlist handed to the player from the desktop (the command line, a second start, OpenUri)
// stands for its entries: they are listed in its place and the first plays, as a drop of the same
// files would.

namespace rorizu {
namespace {

using test::Mpris;
using test::PlayerProcess;
using test::PumpUntil;

class HandedPlaylistsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
        ASSERT_FALSE(test::OnBus(test::kSessionService)) << "a player of an earlier test is still on the bus";
    }

    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(media(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    bool Plays(const QString& name)
    {
        const QString url = test::UrlOf(media(name));
        return PumpUntil([&] { return mpris.Url() == url && mpris.Status() == QStringLiteral("Playing"); }, 15000);
    }

    test::MediaFolder media;
    Mpris mpris;
};

TEST_F(HandedPlaylistsTest, TheCommandLineASecondStartAndOpenUriPlayAPlaylistsEntries)
{
    for (const char* name : {"a.mp3", "c.mp3", "e.mp3"}) media.Link(QLatin1String(name), QStringLiteral("sixty.mp3"));
    for (const char* name : {"b.wav", "d.wav", "f.wav"}) media.Link(QLatin1String(name), QStringLiteral("tone.wav"));
    Write(QStringLiteral("list.m3u"), "#EXTM3U\n#EXTINF:60,A\na.mp3\n#EXTINF:3,B\nb.wav\n");
    Write(QStringLiteral("radio.pls"), "[playlist]\nNumberOfEntries=2\nFile2=d.wav\nFile1=c.mp3\nVersion=2\n");
    Write(QStringLiteral("mix.xspf"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                                      "<track><location>e.mp3</location></track>"
                                      "<track><location>f.wav</location></track></trackList></playlist>\n");

    // rorizu list.m3u: its first entry plays, its second comes next, and nothing else is listed.
    PlayerProcess first({QStringLiteral("list.m3u")}, media.Path());
    ASSERT_TRUE(Plays(QStringLiteral("a.mp3"))) << mpris.Url().toStdString();
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(QStringLiteral("b.wav")));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(QStringLiteral("a.mp3"))) << "two entries, the playlist itself not one of them";

    // A second start with a standard PLS: its entries by their numbers, appended, the first played.
    PlayerProcess second({QStringLiteral("radio.pls")}, media.Path());
    EXPECT_EQ(second.Finish(15000), 0);
    EXPECT_TRUE(Plays(QStringLiteral("c.mp3")));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(QStringLiteral("d.wav")));

    // OpenUri of an XSPF.
    mpris.Call(QStringLiteral("OpenUri"), {test::UrlOf(media(QStringLiteral("mix.xspf")))});
    EXPECT_TRUE(Plays(QStringLiteral("e.mp3")));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(QStringLiteral("f.wav")));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(QStringLiteral("a.mp3"))) << "six entries in all, wrapping to the first";

    mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
    EXPECT_EQ(first.Finish(), 0);
}

}  // namespace
}  // namespace rorizu
