#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>

#include "PlayerProcess.h"
#include "RunQueue.h"
#include "platform/SoundFormats.h"

// The media controls of a desktop (panel, media keys, playerctl) reach the player over MPRIS: the
// real player, on the real device, driven over the private session bus as those clients drive it.

namespace rorizu {
namespace {

using test::Mpris;
using test::MprisSignals;
using test::PlayerProcess;
using test::PumpUntil;

// MPRIS counts time in microseconds. The 64-bit type matters as well: Seek and SetPosition take a
// 64-bit integer over D-Bus, and products such as 10 * kSecond keep that type.
constexpr qlonglong kSecond = 1'000'000;

// GoogleTest builds a new fixture for each test, so no test sees another's folder or bus client.
// The player is a local of the test body and is therefore destroyed before the folder it plays
// from.
class MprisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
        // A player left over would answer this test's calls in place of the new one. A fatal
        // failure here keeps the test body from running.
        ASSERT_FALSE(test::OnBus(test::kMprisService)) << "a player of an earlier test is still on the bus";
    }

    // Starts the player with files and waits until the first plays.
    std::unique_ptr<PlayerProcess> Start(const QStringList& files)
    {
        auto player = std::make_unique<PlayerProcess>(files, media.Path());
        // The wait also ends when the process dies, so a failed start does not use up the whole
        // timeout. These are EXPECTs because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(PumpUntil([&] { return test::OnBus(test::kMprisService) || !player->Running(); }))
            << "the player did not come onto the bus";
        if (!files.isEmpty()) {
            EXPECT_TRUE(PumpUntil([&] { return mpris.Status() == QStringLiteral("Playing"); }))
                << "the first file did not play: " << mpris.Status().toStdString();
        }
        return player;
    }

    // Ends the player through the bus, as a client's Quit does, and sees it go.
    void Quit(PlayerProcess& player)
    {
        mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
        EXPECT_EQ(player.Finish(), 0);
        // Waiting for the name to go as well as the process lets the SetUp of the next test find
        // the bus free.
        EXPECT_TRUE(PumpUntil([] { return !test::OnBus(test::kMprisService); }, 5000));
    }

    test::MediaFolder media;
    Mpris mpris;
};

TEST_F(MprisTest, TheRootInterfaceNamesThePlayerAndRaisesAndQuitsIt)
{
    auto player = Start({});
    EXPECT_EQ(mpris.Get(QStringLiteral("Identity"), test::kRoot).toString(), QStringLiteral("Rorizu Player"));
    EXPECT_EQ(mpris.Get(QStringLiteral("DesktopEntry"), test::kRoot).toString(),
              QStringLiteral("io.github.rorizu.Player"));
    EXPECT_EQ(mpris.Get(QStringLiteral("SupportedUriSchemes"), test::kRoot).toStringList(),
              (QStringList{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")}));
    const QStringList types = mpris.Get(QStringLiteral("SupportedMimeTypes"), test::kRoot).toStringList();
    // The same list as the desktop entry's, the formats other players' libraries hold among it.
    QStringList played;
    for (const std::string& type : PlayedMimeTypes()) played << QString::fromStdString(type);
    EXPECT_EQ(types, played);
    for (const char* type : {"audio/mpeg", "audio/midi", "audio/x-wav", "audio/x-ms-wma", "video/x-ms-wmv",
                             "audio/flac", "audio/x-vorbis+ogg", "audio/x-opus+ogg", "audio/mp4"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;
    EXPECT_FALSE(types.contains(QStringLiteral("audio/x-scpls")));
    EXPECT_TRUE(mpris.Get(QStringLiteral("CanQuit"), test::kRoot).toBool());
    EXPECT_TRUE(mpris.Get(QStringLiteral("CanRaise"), test::kRoot).toBool());
    EXPECT_FALSE(mpris.Get(QStringLiteral("HasTrackList"), test::kRoot).toBool());
    EXPECT_EQ(mpris.Call(QStringLiteral("Raise"), {}, test::kRoot).type(), QDBusMessage::ReplyMessage);

    // Nothing loaded yet: no track, nothing to play, pause or seek; the player can be driven all the same.
    EXPECT_EQ(mpris.Status(), QStringLiteral("Stopped"));
    EXPECT_EQ(mpris.TrackId(), QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    EXPECT_FALSE(mpris.Get(QStringLiteral("CanPlay")).toBool());
    EXPECT_FALSE(mpris.Get(QStringLiteral("CanSeek")).toBool());
    EXPECT_FALSE(mpris.Get(QStringLiteral("CanGoNext")).toBool());
    EXPECT_TRUE(mpris.Get(QStringLiteral("CanControl")).toBool());
    EXPECT_EQ(mpris.Get(QStringLiteral("Rate")).toDouble(), 1.0);
    EXPECT_EQ(mpris.Get(QStringLiteral("MinimumRate")).toDouble(), 1.0);
    EXPECT_EQ(mpris.Get(QStringLiteral("MaximumRate")).toDouble(), 1.0);
    Quit(*player);
}

TEST_F(MprisTest, PlayPausePlayPauseAndStopRunTheButtonsAndTheKey)
{
    media.Link(QStringLiteral("a.mp3"), QStringLiteral("sixty.mp3"));
    MprisSignals told;
    auto player = Start({QStringLiteral("a.mp3")});
    const auto statusBecomes = [&](const char* status) {
        return PumpUntil([&] { return mpris.Status() == QLatin1String(status); }, 10000);
    };
    EXPECT_TRUE(mpris.Get(QStringLiteral("CanPlay")).toBool());
    EXPECT_TRUE(mpris.Get(QStringLiteral("CanPause")).toBool());

    mpris.Call(QStringLiteral("Pause"));
    EXPECT_TRUE(statusBecomes("Paused"));
    // Read only once the status is Paused, so that the number is at rest and can be compared
    // exactly after the second Pause.
    const qlonglong pausedAt = mpris.PositionUs();
    // The Pause button toggles; a client's Pause on a paused track leaves it paused.
    mpris.Call(QStringLiteral("Pause"));
    // The wait must run out: a toggle would turn the status to Playing within it. The unchanged
    // position below also rules out a short spell of playing between two polls.
    EXPECT_FALSE(PumpUntil([&] { return mpris.Status() != QStringLiteral("Paused"); }, 700));
    EXPECT_EQ(mpris.PositionUs(), pausedAt);

    mpris.Call(QStringLiteral("Play"));
    EXPECT_TRUE(statusBecomes("Playing"));
    EXPECT_TRUE(PumpUntil([&] { return mpris.PositionUs() > pausedAt; })) << "it played on from where it was";
    mpris.Call(QStringLiteral("PlayPause"));
    EXPECT_TRUE(statusBecomes("Paused"));
    mpris.Call(QStringLiteral("PlayPause"));
    EXPECT_TRUE(statusBecomes("Playing"));

    mpris.Call(QStringLiteral("Stop"));
    EXPECT_TRUE(statusBecomes("Stopped"));
    // Stop goes back to the start, unlike Pause, which keeps its place.
    EXPECT_EQ(mpris.PositionUs(), 0);
    mpris.Call(QStringLiteral("Play"));
    EXPECT_TRUE(statusBecomes("Playing"));

    // Each change was told as it happened, in order.
    EXPECT_TRUE(PumpUntil([&] { return told.Told(QStringLiteral("PlaybackStatus")).size() >= 7; }, 5000));
    // The wait above is for seven notices: the Playing from the start of a.mp3 and the six changes
    // this test causes.
    QStringList statuses;
    for (const QVariant& v : told.Told(QStringLiteral("PlaybackStatus"))) statuses << v.toString();
    const QStringList expected = {QStringLiteral("Paused"),  QStringLiteral("Playing"), QStringLiteral("Paused"),
                                  QStringLiteral("Playing"), QStringLiteral("Stopped"), QStringLiteral("Playing")};
    // Only the last six are compared, so whatever was told while the player was starting does not
    // matter.
    EXPECT_EQ(statuses.mid(statuses.size() - expected.size()), expected)
        << statuses.join(QLatin1Char(' ')).toStdString();
    Quit(*player);
}

TEST_F(MprisTest, NextAndPreviousMoveThroughThePlaylistAndTellTheNewTrack)
{
    // All three names carry the same sound, so only the URL and the track id can tell which entry
    // is playing.
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) media.Link(QLatin1String(name), QStringLiteral("sixty.mp3"));
    MprisSignals told;
    auto player = Start({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
    EXPECT_EQ(mpris.Url(), test::UrlOf(media(QStringLiteral("a.mp3"))));
    EXPECT_TRUE(mpris.Get(QStringLiteral("CanGoNext")).toBool());
    EXPECT_TRUE(mpris.Get(QStringLiteral("CanGoPrevious")).toBool());

    struct Step {
        const char* method;
        const char* expected;
    };
    // The steps cross both ends of the list: from a, Next gives b, c and then a again, and
    // Previous from a wraps back to c, then b.
    const Step steps[] = {
        {"Next", "b.mp3"}, {"Next", "c.mp3"}, {"Next", "a.mp3"}, {"Previous", "c.mp3"}, {"Previous", "b.mp3"}};
    // Holds the id of each load so far, beginning with the one Start waited for.
    QStringList ids{mpris.TrackId()};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.method);
        mpris.Call(QLatin1String(step.method));
        const QString url = test::UrlOf(media(QLatin1String(step.expected)));
        // The URL alone is not enough: the track must also be playing before the next step is
        // sent.
        EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == url && mpris.Status() == QStringLiteral("Playing"); }, 10000))
            << "now " << mpris.Url().toStdString() << " " << mpris.Status().toStdString();
        // Ids belong to loads, not to files. The third step returns to a.mp3 and must still bring
        // an id that the first a.mp3 did not have.
        EXPECT_FALSE(ids.contains(mpris.TrackId())) << "every load is a track of its own";
        ids << mpris.TrackId();
        EXPECT_TRUE(PumpUntil(
            [&] {
                // Searches all the notices so far, since the one for this track may have arrived
                // before the loop got here or may still be on its way.
                for (const QVariant& m : told.Told(QStringLiteral("Metadata")))
                    if (test::AsMap(m).value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() ==
                        ids.last())
                        return true;
                return false;
            },
            5000))
            << "the new track was told with PropertiesChanged";
    }
    Quit(*player);
}

TEST_F(MprisTest, SeekAndSetPositionSeekAndSayTheyDid)
{
    media.Link(QStringLiteral("a.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("b.mp3"), QStringLiteral("sixty.mp3"));
    MprisSignals told;
    auto player = Start({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    EXPECT_TRUE(mpris.Get(QStringLiteral("CanSeek")).toBool());
    // Stays valid through the seeks below, because moving within a track does not load it again.
    const QString track = mpris.TrackId();
    // The track plays on while it is being polled, so a span of three seconds is accepted: for 30
    // s, anything from 30 s up to but not including 33 s.
    const auto positionNear = [&](qlonglong us) {
        return PumpUntil(
            [&] {
                const qlonglong at = mpris.PositionUs();
                return at >= us && at < us + 3 * kSecond;
            },
            10000);
    };

    mpris.Call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(track)), 30 * kSecond});
    EXPECT_TRUE(positionNear(30 * kSecond)) << mpris.PositionUs();
    EXPECT_TRUE(PumpUntil([&] { return !told.seeked.empty(); }, 5000));
    if (!told.seeked.empty()) {
        // The signal carries the very position asked for, with no allowance for the time played
        // since.
        EXPECT_EQ(told.seeked.front(), 30 * kSecond);
    }
    EXPECT_EQ(mpris.Status(), QStringLiteral("Playing"));

    // Seek is relative where SetPosition is absolute: ten seconds on from about 30 s is about 40
    // s.
    mpris.Call(QStringLiteral("Seek"), {10 * kSecond});
    EXPECT_TRUE(positionNear(40 * kSecond)) << mpris.PositionUs();
    // From about 40 s this would land near -60 s, and is held at 0.
    mpris.Call(QStringLiteral("Seek"), {-100 * kSecond});
    EXPECT_TRUE(positionNear(0)) << "before the start is the start: " << mpris.PositionUs();
    // One signal for the SetPosition and one for each of the two Seeks; a seek held at the start
    // is announced too.
    EXPECT_TRUE(PumpUntil([&] { return told.seeked.size() >= 3; }, 5000)) << told.seeked.size();

    // Paused, a seek stays paused where it went.
    mpris.Call(QStringLiteral("Pause"));
    ASSERT_TRUE(PumpUntil([&] { return mpris.Status() == QStringLiteral("Paused"); }, 10000));
    mpris.Call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(track)), 20 * kSecond});
    // A paused track does not move, so the position can be compared exactly here, without the span
    // used while playing.
    EXPECT_TRUE(PumpUntil([&] { return mpris.PositionUs() == 20 * kSecond; }, 10000)) << mpris.PositionUs();
    EXPECT_FALSE(PumpUntil([&] { return mpris.PositionUs() != 20 * kSecond; }, 700)) << "it stays at rest";
    EXPECT_EQ(mpris.Status(), QStringLiteral("Paused"));

    // Ignored: a stale track id, a position past the end or before the start.
    const std::size_t seekedBefore = told.seeked.size();
    // The track id guards against a request meant for an earlier track: 5 s is a valid position,
    // and only the id makes this call fail to act.
    mpris.Call(
        QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/io/github/rorizu/Player/Track/999"))), 5 * kSecond});
    mpris.Call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(track)), 500 * kSecond});
    mpris.Call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(track)), -kSecond});
    // One wait covers all three calls: had any been obeyed, the position would have left 20 s.
    EXPECT_FALSE(PumpUntil([&] { return mpris.PositionUs() != 20 * kSecond; }, 700));
    EXPECT_EQ(told.seeked.size(), seekedBefore);

    // Past the end is the next track.
    mpris.Call(QStringLiteral("Seek"), {100 * kSecond});
    // Seek treats the end differently from SetPosition, which ignored 500 s above: from 20 s it
    // asks for 120 s, and the player moves on to b.mp3. It also starts playing, though a.mp3 was
    // paused.
    const QString next = test::UrlOf(media(QStringLiteral("b.mp3")));
    EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == next && mpris.Status() == QStringLiteral("Playing"); }, 10000));
    Quit(*player);
}

TEST_F(MprisTest, MetadataComesFromTheTagsElseTheShownName)
{
    media.Link(QStringLiteral("tagged.mp3"), QStringLiteral("tagged.mp3"));
    media.Link(QStringLiteral("Песня №2.wav"), QStringLiteral("tone.wav"));
    auto player = Start({QStringLiteral("tagged.mp3"), QStringLiteral("Песня №2.wav")});
    QVariantMap m = mpris.Metadata();
    EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Тон ля 440"));
    // The artist is a list of strings in MPRIS even when there is just one, unlike the title and
    // the album.
    EXPECT_EQ(m.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Rorizu Tests")});
    EXPECT_EQ(m.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Fixtures"));
    EXPECT_EQ(m.value(QStringLiteral("xesam:url")).toString(), test::UrlOf(media(QStringLiteral("tagged.mp3"))));
    const qlonglong length = m.value(QStringLiteral("mpris:length")).toLongLong();
    // MP3 sound is stored in whole frames, so the length may miss three seconds by a little; 0.1 s
    // either way is allowed. The WAV below must give exactly 3 s.
    EXPECT_GT(length, 2'900'000);
    EXPECT_LT(length, 3'100'000);

    mpris.Call(QStringLiteral("Next"));
    const QString url = test::UrlOf(media(QStringLiteral("Песня №2.wav")));
    // Fatal, because the checks that follow would otherwise read the metadata of the first track.
    ASSERT_TRUE(PumpUntil([&] { return mpris.Url() == url; }, 10000)) << mpris.Url().toStdString();
    m = mpris.Metadata();
    EXPECT_EQ(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Песня №2.wav"));
    // A missing tag leaves its key out altogether, rather than giving an empty value; only the
    // title falls back to the file name.
    EXPECT_FALSE(m.contains(QStringLiteral("xesam:artist")));
    EXPECT_FALSE(m.contains(QStringLiteral("xesam:album")));
    EXPECT_EQ(m.value(QStringLiteral("mpris:length")).toLongLong(), 3'000'000);
    Quit(*player);
}

TEST_F(MprisTest, VolumeIsTheSystemVolumeTheSliderShowsBothWays)
{
    // Comes before Start, so a skipped test leaves no player running.
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to look at";
    MprisSignals told;
    auto player = Start({});
    ASSERT_TRUE(mpris.Set(QStringLiteral("Volume"), 0.25));
    // The server has the level (65536 is 100 %): 0.25 of 65535 is 16384, both channels.
    EXPECT_TRUE(PumpUntil(
        [] {
            // Each poll asks pactl afresh, as the new level may take a moment to reach the server.
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")});
            pactl.waitForFinished(5000);
            const QString out = QString::fromLocal8Bit(pactl.readAllStandardOutput());
            int channels = 0;
            // A channel reads like "front-left: 16384 / 25% / -36.12 dB". The pattern needs a
            // space and a slash straight after the digits, so it takes the raw 16384 and passes
            // over 25, which a percent sign follows.
            for (const auto& match : QRegularExpression(QStringLiteral("(\\d+) /")).globalMatch(out)) {
                // One step of leeway takes in rounding, as 0.25 of 65535 is 16383.75.
                if (std::abs(match.captured(1).toInt() - 16384) > 1) return false;
                ++channels;
            }
            // Also turns down empty output, where no channel was found and none could differ.
            return channels == 2;
        },
        10000));
    EXPECT_NEAR(mpris.Get(QStringLiteral("Volume")).toDouble(), 0.25, 0.001);

    // A change from outside reaches the property, and is told.
    QProcess::execute(QStringLiteral("pactl"),
                      {QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("32768")});
    // 32768 is half of 65536 but 0.500008 of 65535, hence a tolerance in place of an exact 0.5.
    EXPECT_TRUE(
        PumpUntil([&] { return std::abs(mpris.Get(QStringLiteral("Volume")).toDouble() - 0.5) < 0.001; }, 10000));
    EXPECT_TRUE(PumpUntil(
        [&] {
            // The list may also hold notices of the earlier change to 0.25, so any one near 0.5
            // will do.
            for (const QVariant& v : told.Told(QStringLiteral("Volume")))
                if (std::abs(v.toDouble() - 0.5) < 0.001) return true;
            return false;
        },
        10000));
    // Out of range is clamped; below 0 is silence.
    ASSERT_TRUE(mpris.Set(QStringLiteral("Volume"), -3.0));
    // Both ends of the range are compared exactly: -3 must become 0 and 7 must become 1, not
    // merely come close.
    EXPECT_TRUE(PumpUntil([&] { return mpris.Get(QStringLiteral("Volume")).toDouble() == 0.0; }, 10000));
    ASSERT_TRUE(mpris.Set(QStringLiteral("Volume"), 7.0));
    EXPECT_TRUE(PumpUntil([&] { return mpris.Get(QStringLiteral("Volume")).toDouble() == 1.0; }, 10000));
    Quit(*player);
}

TEST_F(MprisTest, OpenUriTakesALocalFileAsADropAndNoOtherScheme)
{
    media.Link(QStringLiteral("a.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("b c.mp3"), QStringLiteral("sixty.mp3"));
    auto player = Start({QStringLiteral("a.mp3")});
    const QString url = test::UrlOf(media(QStringLiteral("b c.mp3")));
    mpris.Call(QStringLiteral("OpenUri"), {url});
    EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == url && mpris.Status() == QStringLiteral("Playing"); }, 10000));
    // Appended after a.mp3: the entry before it is a.mp3.
    mpris.Call(QStringLiteral("Previous"));
    EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == test::UrlOf(media(QStringLiteral("a.mp3"))); }, 10000));

    const QString before = mpris.TrackId();
    mpris.Call(QStringLiteral("OpenUri"), {QStringLiteral("ftp://127.0.0.1:9/stream.mp3")});
    EXPECT_FALSE(PumpUntil([&] { return mpris.TrackId() != before; }, 700)) << "another scheme is not opened";
    Quit(*player);
}

// OpenUri of a file that is not there: the error box comes up in the player and nobody closes it.
// The client has its answer all the same, at once (it waited for the box and got NoReply once its
// time-out ran out), and the player goes on taking calls while the box is up.
TEST_F(MprisTest, ACallIsAnsweredAtOnceWhileTheErrorBoxOfItsCommandIsUp)
{
    media.Link(QStringLiteral("a.mp3"), QStringLiteral("sixty.mp3"));
    media.Link(QStringLiteral("b.mp3"), QStringLiteral("sixty.mp3"));
    auto player = Start({QStringLiteral("a.mp3")});
    const QDBusMessage answer = mpris.Call(QStringLiteral("OpenUri"), {test::UrlOf(media(QStringLiteral("gone.mp3")))});
    EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorName().toStdString();

    const QString next = test::UrlOf(media(QStringLiteral("b.mp3")));
    EXPECT_EQ(mpris.Call(QStringLiteral("OpenUri"), {next}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(PumpUntil([&] { return mpris.Url() == next && mpris.Status() == QStringLiteral("Playing"); }, 10000))
        << mpris.Url().toStdString();
    Quit(*player);
}

// A client's calls as fast as it can send them, on a connection of its own.
class Flood {
public:
    // `player`: the player's process, whose waits for a core, as the bus daemon's and this one's, are
    // the machine's and left out of each read's time.
    explicit Flood(pid_t player)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("rorizu-flood"))),
          heldOff_({player, ::getpid(), test::SessionBusDaemon()})
    {}
    ~Flood() { QDBusConnection::disconnectFromBus(QStringLiteral("rorizu-flood")); }

    // Sends `count` calls of `method` (the arguments of each from `arguments`) without waiting for
    // their answers, and all the while reads a property over another connection, each read once the
    // last is answered, as a panel applet reads. Returns once every call is answered.
    void Send(int count, const QString& method, const std::function<QVariantList(int)>& arguments = {})
    {
        QElapsedTimer clock;
        clock.start();
        longestReadMs = 0;
        reads = 0;
        std::optional<QDBusPendingCall> read;
        QElapsedTimer readClock;
        std::chrono::nanoseconds heldOffAtRead{0};
        const auto readOn = [&] {
            if (read && !read->isFinished()) return;
            if (read) {
                const auto heldOffMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(heldOff_.Total() - heldOffAtRead).count();
                longestReadMs = std::max(longestReadMs, readClock.elapsed() - static_cast<qint64>(heldOffMs));
                ++reads;
            }
            QDBusMessage get = QDBusMessage::createMethodCall(test::kMprisService, test::kMprisPath,
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << test::kPlayerInterface << QStringLiteral("PlaybackStatus");
            readClock.restart();
            heldOffAtRead = heldOff_.Total();
            read = QDBusConnection::sessionBus().asyncCall(get, 120000);
        };
        std::vector<QDBusPendingCall> calls;
        for (int i = 0; i < count; ++i) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(test::kMprisService, test::kMprisPath, test::kPlayerInterface, method);
            if (arguments) call.setArguments(arguments(i));
            calls.push_back(bus_.asyncCall(call, 120000));
            if (i % 50 == 0) readOn();
        }
        sentMs = clock.elapsed();
        const auto answered = [&] {
            return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
        };
        while (!answered() && clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            readOn();
        }
        answeredMs = clock.elapsed();
        // The read under way when the last call was answered counts too.
        PumpUntil([&] { return read->isFinished(); }, 120000);
        readOn();
        errors = std::count_if(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isError(); });
    }

    qint64 sentMs = 0;
    qint64 answeredMs = 0;
    qint64 longestReadMs = 0;
    int reads = 0;
    long errors = 0;

private:
    QDBusConnection bus_;
    test::HeldOff heldOff_;
};

// A thousand Next calls, then a thousand OpenUri calls, each sent as fast as a client can: every call
// is answered, the player answers a property read within half a second all along (the calls that
// supersede each other wait and come to one command, rather than each running its open before the
// next call is even read), and it ends where the calls one by one would have left it: the entry a
// thousand on, then every file listed once, in order, and the last one playing.
TEST_F(MprisTest, AThousandCallsInARowLeaveThePlayerAnsweringAndEndWhereTheyShould)
{
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) media.Link(QLatin1String(name), QStringLiteral("sixty.mp3"));
    constexpr int kCalls = 1000;
    const auto fileName = [](int i) { return QStringLiteral("f%1.mp3").arg(i, 3, 10, QLatin1Char('0')); };
    for (int i = 0; i < kCalls; ++i) media.Link(fileName(i), QStringLiteral("sixty.mp3"));
    auto player = Start({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
    const auto plays = [&](const QString& name) {
        const QString url = test::UrlOf(media(name));
        return PumpUntil([&] { return mpris.Url() == url && mpris.Status() == QStringLiteral("Playing"); }, 30000);
    };
    Flood flood(player->Pid());

    flood.Send(kCalls, QStringLiteral("Next"));
    std::cout << "    " << kCalls << " Next sent in " << flood.sentMs << " ms, answered in " << flood.answeredMs
              << " ms; longest property read " << flood.longestReadMs << " ms of " << flood.reads << "\n";
    EXPECT_EQ(flood.errors, 0);
    EXPECT_LT(flood.longestReadMs, 500);
    EXPECT_TRUE(plays(QStringLiteral("b.mp3")))
        << "a thousand on from the first of three: " << mpris.Url().toStdString();

    flood.Send(kCalls, QStringLiteral("OpenUri"), [&](int i) { return QVariantList{test::UrlOf(media(fileName(i)))}; });
    std::cout << "    " << kCalls << " OpenUri sent in " << flood.sentMs << " ms, answered in " << flood.answeredMs
              << " ms; longest property read " << flood.longestReadMs << " ms of " << flood.reads << "\n";
    EXPECT_EQ(flood.errors, 0);
    EXPECT_LT(flood.longestReadMs, 500);
    EXPECT_TRUE(plays(fileName(kCalls - 1))) << mpris.Url().toStdString();

    // The list, walked with Next round it once: a.mp3, b.mp3, c.mp3, then the files in the order
    // sent. A file listed twice or left out moves every one after it, and the round with it.
    struct Step {
        int nexts;
        QString lands;
    };
    const Step round[] = {{1, QStringLiteral("a.mp3")}, {3, fileName(0)},     {250, fileName(250)},
                          {500, fileName(750)},         {248, fileName(998)}, {1, fileName(999)}};
    for (const Step& step : round) {
        SCOPED_TRACE(step.lands.toStdString());
        flood.Send(step.nexts, QStringLiteral("Next"));
        EXPECT_TRUE(plays(step.lands)) << mpris.Url().toStdString();
    }
    Quit(*player);
}

}  // namespace
}  // namespace rorizu
