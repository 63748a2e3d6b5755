#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "PlayerProcess.h"

// What the desktop's media controls show of the track that is heard: its tags, its number and its
// cover, also after the list went on by itself into the next file without a gap. The real player,
// on the real device, over the private session bus.

namespace rorizu {
namespace {

using test::Mpris;
using test::MprisSignals;
using test::PlayerProcess;
using test::PumpUntil;

const QString kTitle = QStringLiteral("xesam:title");
const QString kArt = QStringLiteral("mpris:artUrl");
const QString kNumber = QStringLiteral("xesam:trackNumber");

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MprisTrackTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
        ASSERT_TRUE(cache.isValid());
    }

    // The player with its cache folder in the test's own.
    std::unique_ptr<PlayerProcess> Start(const QStringList& files)
    {
        auto player = std::make_unique<PlayerProcess>(files, media.Path(), [&](QProcessEnvironment& env) {
            // GStreamer keeps its registry in the cache folder too: the one the test set-up built.
            if (!env.contains(QStringLiteral("GST_REGISTRY")))
                env.insert(QStringLiteral("GST_REGISTRY"),
                           QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                               QStringLiteral("/gstreamer-1.0/registry.x86_64.bin"));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        });
        EXPECT_TRUE(PumpUntil([&] { return mpris.Status() == QStringLiteral("Playing") || !player->Running(); }))
            << "the first file did not play";
        return player;
    }

    // The covers the cache folder holds, by name.
    QStringList Covers() const
    {
        return QDir(cache.filePath(QStringLiteral("rorizu-player/covers"))).entryList(QDir::Files | QDir::Hidden);
    }

    // Waits until the track heard is `name`, its title `title`.
    bool Hears(const QString& name, const QString& title)
    {
        const QString url = test::UrlOf(media(name));
        return PumpUntil([&] { return mpris.Url() == url && mpris.Metadata().value(kTitle).toString() == title; },
                         15000);
    }

    QTemporaryDir cache;
    test::MediaFolder media;
    Mpris mpris;
};

// An album played straight through: each track heard is shown by its own tags, told as it comes,
// its cover a file of its own bytes in the cache folder that goes when the cover is no longer shown.
TEST_F(MprisTrackTags, TheListsOwnAdvanceShowsEachTracksTagsNumberAndCover)
{
    media.Link(QStringLiteral("1.mp3"), QStringLiteral("album1.mp3"));
    media.Link(QStringLiteral("2.mp3"), QStringLiteral("album2.mp3"));
    media.Link(QStringLiteral("3.mp3"), QStringLiteral("album1.mp3"));
    media.Link(QStringLiteral("4.wav"), QStringLiteral("tone.wav"));
    MprisSignals told;
    auto player =
        Start({QStringLiteral("1.mp3"), QStringLiteral("2.mp3"), QStringLiteral("3.mp3"), QStringLiteral("4.wav")});

    struct Heard {
        const char* name;
        const char* title;
        int number;         // 0: none
        const char* cover;  // the fixture the cover was made from; none: no cover
    };
    const Heard album[] = {
        {"1.mp3", "Long One", 1, "cover-red.png"},
        {"2.mp3", "Long Two", 2, "cover-blue.png"},
        {"3.mp3", "Long One", 1, "cover-red.png"},
        {"4.wav", "4.wav", 0, nullptr},
    };
    for (const Heard& heard : album) {
        SCOPED_TRACE(heard.name);
        const QString title = QString::fromUtf8(heard.title);
        ASSERT_TRUE(Hears(QLatin1String(heard.name), title)) << "shown: " << mpris.Url().toStdString() << " as "
                                                             << mpris.Metadata().value(kTitle).toString().toStdString();
        // Still so a while later, as a Get long after the advance found it.
        PumpUntil([] { return false; }, 300);
        const QVariantMap m = mpris.Metadata();
        EXPECT_EQ(m.value(kTitle).toString(), title);
        if (heard.number) {
            EXPECT_EQ(m.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Artist L")});
            EXPECT_EQ(m.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Album L"));
            EXPECT_EQ(m.value(kNumber).toInt(), heard.number);
        } else {
            EXPECT_FALSE(m.contains(kNumber));
            EXPECT_FALSE(m.contains(QStringLiteral("xesam:artist")));
        }
        if (heard.cover) {
            const QUrl art(m.value(kArt).toString());
            EXPECT_TRUE(art.isLocalFile()) << m.value(kArt).toString().toStdString();
            EXPECT_TRUE(art.toLocalFile().startsWith(cache.path() + QLatin1Char('/')));
            EXPECT_EQ(Bytes(art.toLocalFile()), Bytes(test::Fixture(QLatin1String(heard.cover))));
            // The one shown is the one there: the one before went.
            EXPECT_EQ(Covers().size(), 1) << Covers().join(QLatin1Char(' ')).toStdString();
        } else {
            EXPECT_FALSE(m.contains(kArt)) << m.value(kArt).toString().toStdString();
            EXPECT_TRUE(Covers().isEmpty()) << Covers().join(QLatin1Char(' ')).toStdString();
        }
        // Told with PropertiesChanged, tags and cover alike.
        EXPECT_TRUE(PumpUntil(
            [&] {
                for (const QVariant& v : told.Told(QStringLiteral("Metadata"))) {
                    const QVariantMap toldMap = test::AsMap(v);
                    if (toldMap.value(QStringLiteral("xesam:url")) == m.value(QStringLiteral("xesam:url")) &&
                        toldMap.value(kTitle) == m.value(kTitle) && toldMap.value(kArt) == m.value(kArt))
                        return true;
                }
                return false;
            },
            5000))
            << "not told";
    }
    mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
    EXPECT_EQ(player->Finish(), 0);
}

// The same cover on two tracks is one file under one address; a track reached by Next shows it as
// the list's advance does; the cover goes with the player.
TEST_F(MprisTrackTags, OneCoverIsOneFileWhicheverTrackShowsItAndGoesWithThePlayer)
{
    media.Link(QStringLiteral("a.mp3"), QStringLiteral("album1.mp3"));
    media.Link(QStringLiteral("b.mp3"), QStringLiteral("album1.mp3"));
    auto player = Start({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    ASSERT_TRUE(Hears(QStringLiteral("a.mp3"), QStringLiteral("Long One")));
    const QString first = mpris.Metadata().value(kArt).toString();
    ASSERT_FALSE(first.isEmpty());
    mpris.Call(QStringLiteral("Next"));
    ASSERT_TRUE(Hears(QStringLiteral("b.mp3"), QStringLiteral("Long One")));
    EXPECT_EQ(mpris.Metadata().value(kArt).toString(), first);
    EXPECT_EQ(Covers().size(), 1);
    EXPECT_TRUE(QFile::exists(QUrl(first).toLocalFile()));

    mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
    EXPECT_EQ(player->Finish(), 0);
    EXPECT_TRUE(Covers().isEmpty()) << Covers().join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace rorizu
