#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QDBusObjectPath>
#include <iostream>

#include <iostream>

#include "../reliability/Watchdog.h"
#include "PlayerProcess.h"
#include "TestFiles.h"
#include "app/CommandLine.h"
#include "app/SessionInstance.h"

// The player's ways in from the desktop session: its command line (the file manager's "Open with"
// runs it with the files), and one player per session, over the private session bus.

namespace rorizu {
namespace {

using test::Mpris;
using test::PlayerProcess;
using test::PumpUntil;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
        ASSERT_FALSE(test::OnBus(test::kSessionService)) << "a player of an earlier test is still on the bus";
    }

    bool Plays(const QString& path)
    {
        return PumpUntil(
            [&] { return mpris.Url() == test::UrlOf(path) && mpris.Status() == QStringLiteral("Playing"); }, 15000);
    }

    void Quit(PlayerProcess& player)
    {
        mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
        EXPECT_EQ(player.Finish(), 0);
        EXPECT_TRUE(PumpUntil([] { return !test::OnBus(test::kSessionService); }, 5000));
    }

    test::MediaFolder media;
    Mpris mpris;
};

// rorizu a.mp3 b.wav plays a.mp3 with b.wav after it; a second rorizu c.mp3 hands c.mp3 to the
// running player, which appends and plays it, and ends with status 0.
TEST_F(SessionTest, ASecondStartHandsItsFilesToTheRunningPlayerAndEnds)
{
    media.Link(QStringLiteral("a.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("b.wav"), QStringLiteral("tone.wav"));
    media.Link(QStringLiteral("c.mp3"), QStringLiteral("sixty.mp3"));
    PlayerProcess first({QStringLiteral("a.mp3"), QStringLiteral("b.wav")}, media.Path());
    ASSERT_TRUE(Plays(media(QStringLiteral("a.mp3"))));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(media(QStringLiteral("b.wav")))) << "b.wav comes after a.mp3";

    // Relative to the second start's own folder, which is not the first's.
    PlayerProcess second({QStringLiteral("c.mp3")}, media.Path());
    EXPECT_EQ(second.Finish(15000), 0);
    EXPECT_TRUE(Plays(media(QStringLiteral("c.mp3"))));
    EXPECT_TRUE(first.Running());
    // Appended: before it b.wav, after it (wrapping) a.mp3.
    mpris.Call(QStringLiteral("Previous"));
    EXPECT_TRUE(Plays(media(QStringLiteral("b.wav"))));
    mpris.Call(QStringLiteral("Next"));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(media(QStringLiteral("a.mp3"))));

    // Without files: the running player comes to the front, nothing else changes.
    const QString track = mpris.TrackId();
    PlayerProcess third({}, media.Path());
    EXPECT_EQ(third.Finish(15000), 0);
    EXPECT_EQ(mpris.TrackId(), track);
    Quit(first);
}

// Paths are bytes, file: URIs are decoded to bytes, a folder is its sound files, Qt's own options
// stay Qt's.
// Whether the process `pid` has a stream on the sound server that plays (not corked).
bool PlaysSound(qint64 pid)
{
    const auto out = test::CommandOutput("pactl list sink-inputs");
    if (!out) return false;
    const std::string heading = "Sink Input #";
    const std::string owner = "application.process.id = \"" + std::to_string(pid) + "\"";
    for (std::size_t at = out->find(heading); at != std::string::npos;) {
        const std::size_t end = out->find(heading, at + heading.size());
        const std::string block = out->substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (block.find(owner) != std::string::npos && block.find("Corked: no") != std::string::npos) return true;
        at = end;
    }
    return false;
}

// A player stopped (SIGSTOP: swapped out, or held in a debugger) owns the session's name and answers
// nothing. A second start with a file gives it one bounded try and then plays the file itself; the
// first, once it runs again, does not take the file as well: it is played once, by the second.
TEST_F(SessionTest, ASecondStartBesideAStoppedPlayerStandsAloneSoonAndItsFilePlaysOnce)
{
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to look at";
    media.Link(QStringLiteral("a.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("b.mp3"), QStringLiteral("sixty.mp3"));
    QElapsedTimer clock;
    clock.start();
    PlayerProcess first({QStringLiteral("a.mp3")}, media.Path());
    ASSERT_TRUE(Plays(media(QStringLiteral("a.mp3"))));
    const qint64 firstStartMs = clock.elapsed();
    ASSERT_FALSE(mpris.Get(QStringLiteral("CanGoNext")).toBool());

    // Resumed however the test ends, or the player's own clean-up would wait on it.
    struct Stopped {
        qint64 pid;
        bool stopped = ::kill(static_cast<pid_t>(pid), SIGSTOP) == 0;
        void Resume()
        {
            if (stopped) ::kill(static_cast<pid_t>(pid), SIGCONT);
            stopped = false;
        }
        ~Stopped() { Resume(); }
    } stopped{first.process().processId()};
    ASSERT_TRUE(stopped.stopped);

    // The claim itself, in this process: one bounded try, then alone.
    const std::string b = QFile::encodeName(media(QStringLiteral("b.mp3"))).toStdString();
    {
        SessionInstance session;
        clock.restart();
        EXPECT_EQ(session.Claim({b}), SessionInstance::Role::Alone);
        const qint64 claimMs = clock.elapsed();
        std::cout << "    the claim stood alone after " << claimMs << " ms\n";
        EXPECT_LE(claimMs, SessionInstance::kClaimBoundMs + 1000);
    }

    // The player as the user starts it: it plays the file itself.
    clock.restart();
    PlayerProcess second({QStringLiteral("b.mp3")}, media.Path());
    EXPECT_TRUE(PumpUntil([&] { return PlaysSound(second.process().processId()) || !second.Running(); }, 30000));
    std::cout << "    the second start played after " << clock.elapsed() << " ms (the first, on its own, after "
              << firstStartMs << " ms)\n";
    ASSERT_TRUE(second.Running()) << "it handed over to a player that answers nothing";
    EXPECT_TRUE(PlaysSound(second.process().processId()));

    // The first runs again and answers what waited for it: neither start's file is listed or played.
    stopped.Resume();
    EXPECT_TRUE(PumpUntil([&] { return mpris.Status() == QStringLiteral("Playing"); }, 15000));
    EXPECT_FALSE(PumpUntil(
        [&] {
            return mpris.Url() != test::UrlOf(media(QStringLiteral("a.mp3"))) ||
                   mpris.Get(QStringLiteral("CanGoNext")).toBool();
        },
        3000))
        << "the first took the file too: " << mpris.Url().toStdString();
    EXPECT_TRUE(second.Running());
    EXPECT_TRUE(PlaysSound(second.process().processId())) << "the second plays on";
    Quit(first);
}

TEST_F(SessionTest, TheCommandLineTakesPathsUrisFoldersAndQtsOptions)
{
    // "Песня.wav" in Windows-1251: bytes that are no UTF-8, as an old archive has them.
    const QByteArray folder = QFile::encodeName(media.Path());
    const QByteArray cyrillic = folder + "/\xcf\xe5\xf1\xed\xff.wav";
    ASSERT_EQ(::symlink(QFile::encodeName(test::Fixture(QStringLiteral("tone.wav"))).constData(), cyrillic.constData()),
              0);
    const QString cyrillicUrl = QStringLiteral("file://") + QString::fromLatin1(cyrillic.toPercentEncoding("/"));
    media.Link(QStringLiteral("with space.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("album/track 10.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("album/track 2.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("album/cover.jpg"), QStringLiteral("sixty.mp3"));

    // The platform's own option on the command line, not in the environment; the first file by its
    // bytes, relative; the second as a URI a file manager passes; then a folder.
    auto player = PlayerProcess::Shell(
        QStringLiteral("exec \"$RORIZU\" -platform offscreen \"$(printf '\\317\\345\\361\\355\\377.wav')\" "
                       "'file://%1/with%20space.mp3' album")
            .arg(QString::fromLatin1(folder.toPercentEncoding("/"))),
        media.Path(), [](QProcessEnvironment& env) { env.remove(QStringLiteral("QT_QPA_PLATFORM")); });
    ASSERT_TRUE(PumpUntil([&] { return test::OnBus(test::kMprisService) || !player->Running(); }));
    ASSERT_TRUE(player->Running()) << "exit " << player->Finish();
    EXPECT_TRUE(
        PumpUntil([&] { return mpris.Url() == cyrillicUrl && mpris.Status() == QStringLiteral("Playing"); }, 15000))
        << mpris.Url().toStdString();
    EXPECT_EQ(mpris.Metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Песня.wav"))
        << "a name that is not UTF-8 is shown as Windows-1251";
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(media(QStringLiteral("with space.mp3"))));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(media(QStringLiteral("album/track 2.mp3"))));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(media(QStringLiteral("album/track 10.mp3"))));
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == cyrillicUrl; }, 15000))
        << "four entries, the cover left out: " << mpris.Url().toStdString();
    Quit(*player);
    // Qt cannot name it to remove it with the folder.
    ::unlink(cyrillic.constData());
}

// "rorizu album/" of an album in the formats other players' libraries hold: every track listed in
// natural order, the first playing, the playlist beside them not taken for a track.
TEST_F(SessionTest, AFolderOfFlacOpusOggAndM4aIsListedAndPlayed)
{
    const QStringList tracks = {QStringLiteral("album/1 one.flac"), QStringLiteral("album/2 two.opus"),
                                QStringLiteral("album/3 three.ogg"), QStringLiteral("album/10 ten.m4a")};
    const QStringList fixtures = {QStringLiteral("tone.flac"), QStringLiteral("tone.opus"), QStringLiteral("tone.ogg"),
                                  QStringLiteral("tone.m4a")};
    for (int i = 0; i < tracks.size(); ++i) media.Link(tracks[i], fixtures[i]);
    test::WriteText(media(QStringLiteral("album/album.m3u")).toStdString(), "1 one.flac\n");
    PlayerProcess player({QStringLiteral("album")}, media.Path());
    EXPECT_TRUE(Plays(media(tracks[0]))) << mpris.Url().toStdString();
    for (int i = 1; i < tracks.size(); ++i) {
        mpris.Call(QStringLiteral("Next"));
        EXPECT_TRUE(Plays(media(tracks[i]))) << mpris.Url().toStdString();
    }
    mpris.Call(QStringLiteral("Next"));
    EXPECT_TRUE(Plays(media(tracks[0]))) << "four entries, the playlist left out: " << mpris.Url().toStdString();
    Quit(player);
}

// "rorizu ~/Music" of a whole collection handed to the running player: it goes on answering all
// along, plays the folder's first file, lists the rest in order, and a start after it meanwhile
// waits its turn.
TEST_F(SessionTest, AFolderOf200000FilesHandedOverLeavesThePlayerAnswering)
{
    const test::LargeFolder folder(QFile::encodeName(media(QStringLiteral("collection"))).toStdString());
    const std::vector<std::string> collection =
        test::MakeMusicCollection(folder, test::Fixture(std::string("sixty.mp3")), 200000);
    // The tracks the test plays from outside are real ones.
    for (const std::string& track : {collection[1], collection[2], collection[3], collection[4], collection.back()}) {
        ASSERT_EQ(::unlink(track.c_str()), 0);
        ASSERT_EQ(::symlink(test::Fixture(std::string("sixty.mp3")).c_str(), track.c_str()), 0);
    }
    const auto url = [](const std::string& path) { return test::UrlOf(QFile::decodeName(path.c_str())); };
    media.Link(QStringLiteral("warm.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("after.mp3"), QStringLiteral("sixty.mp3"));

    // Already playing: the first open of a kind of file loads its decoder, which is no walk's doing.
    PlayerProcess first({QStringLiteral("warm.mp3")}, media.Path());
    ASSERT_TRUE(Plays(media(QStringLiteral("warm.mp3"))));
    auto questions = std::make_shared<test::BusQuestions>();
    test::Watchdog watchdog([questions](std::function<void()> answered) { questions->Ask(std::move(answered)); },
                            first.Pid());

    PlayerProcess second({QStringLiteral("collection")}, media.Path());
    EXPECT_EQ(second.Finish(30000), 0);
    EXPECT_TRUE(PumpUntil(
        [&] { return mpris.Url() == url(collection.front()) && mpris.Status() == QStringLiteral("Playing"); }, 30000))
        << "the folder's first file plays: " << mpris.Url().toStdString();
    PlayerProcess third({QStringLiteral("after.mp3")}, media.Path());
    EXPECT_EQ(third.Finish(30000), 0);
    // The later start's file plays once the folder is listed.
    const QString after = test::UrlOf(media(QStringLiteral("after.mp3")));
    EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == after && mpris.Status() == QStringLiteral("Playing"); }, 240000))
        << mpris.Url().toStdString();
    watchdog.Stop();
    std::cout << "    longest wait of a bus call: " << watchdog.Longest().count() << " ms\n";
    EXPECT_LT(watchdog.Longest(), test::Watchdog::kAnswerBound);

    // Listed in order, the folder's last just before the later start's file.
    mpris.Call(QStringLiteral("Previous"));
    EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == url(collection.back()); }, 15000)) << mpris.Url().toStdString();
    // Then round past the later start's file and the one that played before to the folder's first.
    for (const char* name : {"after.mp3", "warm.mp3"}) {
        mpris.Call(QStringLiteral("Next"));
        EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == test::UrlOf(media(QLatin1String(name))); }, 15000))
            << mpris.Url().toStdString();
    }
    for (std::size_t index = 0; index <= 4; ++index) {
        mpris.Call(QStringLiteral("Next"));
        EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == url(collection[index]); }, 15000))
            << index << ": " << mpris.Url().toStdString();
    }
    Quit(first);
}

TEST_F(SessionTest, WithoutASessionBusEachStartStandsAlone)
{
    media.Link(QStringLiteral("a.mp3"), QStringLiteral("sixty.mp3"));
    const auto noBus = [](QProcessEnvironment& env) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/rorizu-no-bus"));
    };
    PlayerProcess first({QStringLiteral("a.mp3")}, media.Path(), noBus);
    PlayerProcess second({QStringLiteral("a.mp3")}, media.Path(), noBus);
    // Neither hands anything over nor ends: both are players of their own. (Bounded watch: a
    // start that hands over ends within a second or two.)
    EXPECT_FALSE(first.process().waitForFinished(5000));
    EXPECT_TRUE(second.Running());
    EXPECT_FALSE(test::OnBus(test::kSessionService)) << "nothing reached the test's bus";
}

TEST_F(SessionTest, HelpVersionAndAnUnknownOptionAnswerWithoutAPlayer)
{
    // No display to connect to is needed for either.
    const auto noDisplay = [](QProcessEnvironment& env) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QLatin1String(name));
    };
    PlayerProcess version({QStringLiteral("--version")}, QDir::currentPath(), noDisplay);
    EXPECT_EQ(version.Finish(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(version.process().readAllStandardOutput())
                    .startsWith(QStringLiteral("Rorizu Player 2.2")));
    PlayerProcess help({QStringLiteral("a.mp3"), QStringLiteral("--help")}, QDir::currentPath(), noDisplay);
    EXPECT_EQ(help.Finish(), 0);
    EXPECT_TRUE(
        QString::fromLocal8Bit(help.process().readAllStandardOutput()).startsWith(QStringLiteral("Usage: rorizu")));
    PlayerProcess wrong({QStringLiteral("--shuffle")});
    EXPECT_EQ(wrong.Finish(), 2);
    EXPECT_FALSE(test::OnBus(test::kSessionService));
}

TEST(CommandLine, EachArgumentIsAFileAsBytes)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> files;
        CommandLine::Action action;
        std::size_t complaints;
    };
    using A = CommandLine::Action;
    const Case cases[] = {
        {"absolute and relative",
         {"/m/a.mp3", "b.wav", "sub/c.mid"},
         {"/m/a.mp3", "/home/u/b.wav", "/home/u/sub/c.mid"},
         A::Play,
         0},
        {"bytes as they are", {"\xcf\xe5\xf1\xed\xff.wav"}, {"/home/u/\xcf\xe5\xf1\xed\xff.wav"}, A::Play, 0},
        {"file URIs decoded",
         {"file:///m/a%20b.mp3", "file://localhost/m/%CF.wav"},
         {"/m/a b.mp3", "/m/\xCF.wav"},
         A::Play,
         0},
        {"other URIs refused", {"ftp://x/a.mp3", "/m/a.mp3", "file://host/m/b.mp3"}, {"/m/a.mp3"}, A::Play, 2},
        {"web addresses kept as they are",
         {"http://radio.example:8000/live.mp3", "HTTPS://x/a b.mp3?x=1", "https://", "rtsp://x/a"},
         {"http://radio.example:8000/live.mp3", "HTTPS://x/a b.mp3?x=1"},
         A::Play,
         2},
        {"a colon is a name", {"Intro: part.mp3"}, {"/home/u/Intro: part.mp3"}, A::Play, 0},
        {"-- makes the rest files", {"--", "-x.mp3", "--help"}, {"/home/u/-x.mp3", "/home/u/--help"}, A::Play, 0},
        {"a lone dash is a file", {"-"}, {"/home/u/-"}, A::Play, 0},
        {"help", {"a.mp3", "--help"}, {"/home/u/a.mp3"}, A::Help, 0},
        {"-h", {"-h"}, {}, A::Help, 0},
        {"version", {"--version"}, {}, A::Version, 0},
        {"unknown option", {"--shuffle", "a.mp3"}, {"/home/u/a.mp3"}, A::Error, 1},
        {"empty argument skipped", {""}, {}, A::Play, 0},
        {"nothing", {}, {}, A::Play, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = ReadCommandLine(c.arguments, "/home/u");
        EXPECT_EQ(line.files, c.files);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.complaints.size(), c.complaints);
    }
    EXPECT_EQ(ReadCommandLine({"a.mp3"}, "/").files, std::vector<std::string>{"/a.mp3"});
}

}  // namespace
}  // namespace rorizu
