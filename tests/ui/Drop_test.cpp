#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "../reliability/Watchdog.h"
#include "TestFiles.h"
#include "TestKit.h"
#include "WindowDriving.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// A drop as the platform delivers it: an enter, a move and the drop, to the main window at a point
// of its own, which the window hands to the widget there that takes drops.
struct DropResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
};

// The move and the drop are sent even when the enter was refused, so the refusal tests check the
// drop handler by itself and not just the enter. The window must have been shown before, as
// windowHandle() is null until a native window exists.
DropResult DropOn(ui::TForm1& f1, QPoint at, const QMimeData& data)
{
    QWindow* window = f1.windowHandle();
    DropResult result;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    result.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    result.dropAccepted = drop.isAccepted();
    return result;
}

// The events keep a bare pointer to the data. Callers pass the dereferenced temporary straight to
// DropOn, and it lives until that call has returned.
std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QUrl UrlOf(const std::string& path)
{
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

// While a dropped folder is walked, the window says so: a busy pointer over it.
bool ShowsAWalk(const ui::TForm1& f1)
{
    return f1.cursor().shape() == Qt::BusyCursor;
}

// What the title strip says in words (its pictures aside).
QString TitleStripText(const ui::TForm1& f1)
{
    QString text;
    for (const QLabel* label : f1.menu->findChildren<QLabel*>())
        if (label->isVisible()) text += label->text();
    return text;
}

bool Plays(test::WindowFixture& w, const std::string& path)
{
    MediaDevice& device = *w.app->platform.device;
    return device.IsOpen() && device.FileName() == path && device.Mode() == MediaMode::Playing;
}

TEST(Drop, ThreeLocalFilesOnAnEmptyPlaylistPlayTheFirst)
{
    const QStringList files = {QStringLiteral("/m/one.wav"), QStringLiteral("/m/two.mp3"),
                               QStringLiteral("/m/three.mid")};
    // Anywhere on the window: over the body picture, the list, a button, the title strip.
    struct Target {
        const char* name;
        QWidget* (*widget)(ui::TForm1&);
    };
    // Functions instead of widget pointers, because every round makes a new window and the widget
    // can be looked up only once that exists.
    const Target targets[] = {
        {"background", [](ui::TForm1& f) -> QWidget* { return f.Image2; }},
        {"list", [](ui::TForm1& f) -> QWidget* { return f.ListBox1->viewport(); }},
        {"play button", [](ui::TForm1& f) -> QWidget* { return f.BitBtn1; }},
        {"title strip", [](ui::TForm1& f) -> QWidget* { return f.Image5; }},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        for (const QString& f : files) w.device->AddMedium(Bytes(f), {2000});
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        QWidget* over = t.widget(f1);

        // The target's centre is converted to the main window's coordinates, since the event goes
        // to the window and not to the widget under the point.
        const DropResult r = DropOn(f1, test::InWindow(over, over->rect().center()), *Urls(urls));
        EXPECT_TRUE(r.enterAccepted);
        EXPECT_TRUE(r.dropAccepted);
        const auto& list = w.app->playlist;
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/m/one.wav", "/m/two.mp3", "/m/three.mid"}));
        EXPECT_EQ(list.Shown(1), "two.mp3");
        EXPECT_EQ(list.ItemIndex(), 0);
        EXPECT_EQ(f1.ListBox1->currentIndex().row(), 0) << "the list shows the first dropped entry selected";
        EXPECT_EQ(f1.ListBox1->model()->rowCount(), 3);
        EXPECT_EQ(w.device->FileName(), "/m/one.wav");
        EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
        EXPECT_EQ(w.device->Position(), 0);
        EXPECT_EQ(f1.windowTitle(), QStringLiteral("one.wav"));
        EXPECT_TRUE(w.errors.isEmpty());
    }
}

std::unique_ptr<QMimeData> Text(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// Local files and web addresses, from a list of addresses or from plain text with one on each line
// (a browser's address bar), are entries: appended, the first played.
TEST(Drop, LocalFilesAndWebAddressesAreTaken)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QMimeData>()> data;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"a web address",
         [] { return Urls({QUrl(QStringLiteral("http://radio.example/live.mp3"))}); },
         {"http://radio.example/live.mp3"}},
        {"a local file and a web address",
         [] {
             return Urls({QUrl::fromLocalFile(QStringLiteral("/m/a.wav")), QUrl(QStringLiteral("https://x/b.mp3"))});
         },
         {"/m/a.wav", "https://x/b.mp3"}},
        {"plain text naming a file", [] { return Text(QStringLiteral("/m/a.wav")); }, {"/m/a.wav"}},
        {"plain text of addresses, a line each",
         [] { return Text(QStringLiteral("  http://radio.example/live.mp3\r\n\nfile:///m/a.wav\n")); },
         {"http://radio.example/live.mp3", "/m/a.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        for (const std::string& entry : c.entries) w.device->AddMedium(entry, {2000});
        const DropResult r = DropOn(f1, test::InWindow(f1.Image2, {100, 200}), *c.data());
        EXPECT_TRUE(r.enterAccepted);
        EXPECT_TRUE(r.dropAccepted);
        ASSERT_EQ(w.app->playlist.Count(), static_cast<int>(c.entries.size()));
        for (std::size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(w.app->playlist.Paths()[i], c.entries[i]);
        EXPECT_EQ(w.device->FileName(), c.entries.front());
        EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
    }
}

TEST(Drop, OtherSchemesAndTextAreRefused)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QMimeData>()> data;
    };
    const Case cases[] = {
        {"another scheme", [] { return Urls({QUrl(QStringLiteral("ftp://example.com/a.mp3"))}); }},
        {"a local file and another scheme",
         [] {
             return Urls({QUrl::fromLocalFile(QStringLiteral("/m/a.wav")), QUrl(QStringLiteral("rtsp://x/b.mp3"))});
         }},
        {"a sentence", [] { return Text(QStringLiteral("listen to http://radio.example/live.mp3")); }},
        {"an address and a word", [] { return Text(QStringLiteral("http://radio.example/live.mp3\nhello")); }},
        {"no addresses at all", [] { return Urls({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        w.device->AddMedium("/m/a.wav", {2000});
        const DropResult r = DropOn(f1, test::InWindow(f1.Image2, {100, 200}), *c.data());
        EXPECT_FALSE(r.enterAccepted);
        EXPECT_FALSE(r.dropAccepted);
        EXPECT_EQ(w.app->playlist.Count(), 0);
        EXPECT_TRUE(w.device->calls.empty());
    }
}

TEST(Drop, PathsAreKeptWholeAsFileSystemBytes)
{
    const QString cyrillic = QStringLiteral("/m/Музыка/песня № 1 – Ünïcode.mp3");
    // Folders of 200 letters, as deep as it takes to make 5000 bytes.
    QString longPath = QStringLiteral("/m");
    while (longPath.size() + 201 + 9 <= 5000) longPath += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    // Fills up to exactly 5000. The loop stops at 2 + 24 * 201 = 4826 characters; a slash, 164
    // letters and the 9 characters of the file name make up the rest. No folder name goes beyond
    // 200 letters, so just the total length is unusual.
    longPath +=
        QLatin1Char('/') + QString(5000 - 9 - longPath.size() - 1, QLatin1Char('e')) + QStringLiteral("/tail.wav");
    // All characters here are ASCII, so the count of characters used above equals the count of
    // bytes.
    ASSERT_EQ(Bytes(longPath).size(), 5000u);

    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    w.device->AddMedium(Bytes(cyrillic), {2000});
    w.device->AddMedium(Bytes(longPath), {2000});
    const DropResult r = DropOn(f1, test::InWindow(f1.ListBox1, {20, 20}),
                                *Urls({QUrl::fromLocalFile(cyrillic), QUrl::fromLocalFile(longPath)}));
    ASSERT_TRUE(r.dropAccepted);
    ASSERT_EQ(w.app->playlist.Count(), 2);
    EXPECT_EQ(w.app->playlist.Path(0), Bytes(cyrillic));
    EXPECT_EQ(w.app->playlist.Path(1), Bytes(longPath));
    EXPECT_EQ(w.app->playlist.Path(1).size(), 5000u);
    EXPECT_EQ(w.device->FileName(), Bytes(cyrillic));
    EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
    // Shown as the file manager shows them.
    EXPECT_EQ(f1.ListBox1->model()->index(0, 0).data().toString(), QStringLiteral("песня № 1 – Ünïcode.mp3"));
    EXPECT_EQ(f1.ListBox1->model()->index(1, 0).data().toString(), QStringLiteral("tail.wav"));
    EXPECT_EQ(f1.windowTitle(), QStringLiteral("песня № 1 – Ünïcode.mp3"));
}

// File managers percent-encode a name's bytes in the URI as they are; bytes that are not UTF-8
// (a name written in Windows-1251, as "Звук.wav" here) must come through unchanged, into the device
// and into a saved playlist.
TEST(Drop, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string cp1251 = "/m/\xC7\xE2\xF3\xEA.wav";   // "Звук.wav" in Windows-1251
    const std::string mixed = "/m/\xD0\x9F/\xFF 100%.wav";  // UTF-8 "П", a lone 0xFF, a percent sign
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QMimeData>()> data;
    };
    const Case cases[] = {
        {"text/uri-list from a file manager",
         [] {
             auto d = std::make_unique<QMimeData>();
             d->setData(QStringLiteral("text/uri-list"),
                        QByteArrayLiteral("file:///m/%C7%E2%F3%EA.wav\r\nfile:///m/%D0%9F/%FF%20100%25.wav\r\n"));
             return d;
         }},
        {"addresses made from the bytes",
         [] {
             return Urls({QUrl::fromEncoded(QByteArrayLiteral("file:///m/%C7%E2%F3%EA.wav")),
                          QUrl::fromEncoded(QByteArrayLiteral("file:///m/%D0%9F/%FF%20100%25.wav"))});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        w.device->AddMedium(cp1251, {2000});
        w.device->AddMedium(mixed, {2000});
        const DropResult r = DropOn(f1, test::InWindow(f1.Image2, {100, 200}), *c.data());
        ASSERT_TRUE(r.dropAccepted);
        EXPECT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{cp1251, mixed}));
        EXPECT_EQ(w.device->FileName(), cp1251);
        EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
        EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
        // Shown as Windows-1251, the code page such names were written in.
        EXPECT_EQ(f1.ListBox1->model()->index(0, 0).data().toString(), QStringLiteral("Звук.wav"));
        EXPECT_EQ(f1.ListBox1->model()->index(1, 0).data().toString(), QStringLiteral("я 100%.wav"));
        EXPECT_EQ(f1.windowTitle(), QStringLiteral("Звук.wav"));

        // Saved as they are.
        const test::TempDir folder("rorizu-drop");
        const std::string list = folder / "dropped.pls";
        f1.dialogs.SaveDialog1 = [list] { return std::optional<std::string>(list); };
        f1.BitBtn19Click();
        QFile saved(QFile::decodeName(QByteArray::fromStdString(list)));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll().toStdString(), cp1251 + "\r\n" + mixed + "\r\n");
    }
}

// A playlist dropped from the file manager stands for its entries, in its place among the other
// files; then the drop's rules: appended, the first loaded and playing. What it names that cannot
// be played is told in one box, after.
TEST(Drop, APlaylistIsItsEntriesThenTheDropRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    const QString m3u =
        write(QStringLiteral("Road trip.m3u8"), "#EXTM3U\r\n#EXTINF:2,One\r\none.wav\r\n/m/two.wav\r\n");
    const QString pls = write(QStringLiteral("radio.pls"),
                              "[playlist]\nFile2=mms://radio.example/x\nFile1=/m/three.wav\nNumberOfEntries=2\n");
    const std::string one = Bytes(dir.filePath(QStringLiteral("one.wav")));

    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/playing.wav");
    for (const std::string& path :
         {one, std::string("/m/two.wav"), std::string("/m/loose.wav"), std::string("/m/three.wav")})
        w.device->AddMedium(path, {2000});
    const DropResult r = DropOn(f1, test::InWindow(f1.ListBox1, {20, 20}),
                                *Urls({QUrl::fromLocalFile(m3u), QUrl::fromLocalFile(QStringLiteral("/m/loose.wav")),
                                       QUrl::fromLocalFile(pls)}));
    EXPECT_TRUE(r.dropAccepted);
    EXPECT_EQ(w.app->playlist.Paths(),
              (std::vector<std::string>{"/m/playing.wav", one, "/m/two.wav", "/m/loose.wav", "/m/three.wav"}));
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1);
    EXPECT_EQ(w.device->FileName(), one) << "the playlist's first entry plays";
    EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
    EXPECT_EQ(f1.ListBox1->model()->index(1, 0).data().toString(), QStringLiteral("one.wav"));
    ASSERT_EQ(w.errors.size(), 1) << w.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(w.errors[0].startsWith(QStringLiteral("1 entry of the playlist \"") + pls))
        << w.errors[0].toStdString();
}

TEST(Drop, AFirstFileTheDeviceCannotOpenAppendsNothing)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/playing.wav");
    // The second file can be opened while broken.wav is never registered. That the playlist stays
    // as it was shows that a failing first file holds back the files after it too.
    w.device->AddMedium("/m/fine.wav", {2000});
    const DropResult r = DropOn(f1, test::InWindow(f1.Image2, {100, 200}),
                                *Urls({QUrl::fromLocalFile(QStringLiteral("/m/broken.wav")),
                                       QUrl::fromLocalFile(QStringLiteral("/m/fine.wav"))}));
    EXPECT_TRUE(r.dropAccepted) << "the drop itself is over and done";
    EXPECT_EQ(w.app->playlist.Paths(), std::vector<std::string>{"/m/playing.wav"});
    ASSERT_EQ(w.errors.size(), 1);
    EXPECT_TRUE(w.errors[0].contains(QStringLiteral("/m/broken.wav"))) << w.errors[0].toStdString();
}

// A folder dropped from the file manager: its sound files, found as the folder walk finds them,
// then the drop's own rules: appended, the first loaded and playing. A folder with nothing to play
// among others that have something adds nothing; alone, it adds nothing and says so.
TEST(Drop, AFolderIsTheSoundFilesUnderItThenTheDropRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto touch = [&](const QString& relative) {
        QDir().mkpath(QFileInfo(dir.filePath(relative)).absolutePath());
        QFile file(dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // Playlists in a folder are not picked up: the folder's sound files are its music already.
    for (const char* f :
         {"album/10 end.MP3", "album/2 middle.wav", "album/1 start.Mid", "album/cover.png", "album/.hidden.mp3",
          "album/.cache/x.mp3", "album/cd2/1 more.wma", "album/album.m3u", "album/old.PLS", "album/mix.xspf"})
        touch(QLatin1String(f));
    QDir().mkpath(dir.filePath(QStringLiteral("empty/.only-hidden")));
    touch(QStringLiteral("empty/.only-hidden/x.mp3"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("album")), dir.filePath(QStringLiteral("album/cd2/loop"))));
    touch(QStringLiteral("loose.wav"));

    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/playing.wav");
    const std::vector<std::string> expected = {
        Bytes(dir.filePath(QStringLiteral("loose.wav"))),
        Bytes(dir.filePath(QStringLiteral("album/1 start.Mid"))),
        Bytes(dir.filePath(QStringLiteral("album/2 middle.wav"))),
        Bytes(dir.filePath(QStringLiteral("album/10 end.MP3"))),
        Bytes(dir.filePath(QStringLiteral("album/cd2/1 more.wma"))),
    };
    for (const std::string& path : expected) w.device->AddMedium(path, {2000});

    const DropResult r = DropOn(f1, test::InWindow(f1.Image2, {100, 200}),
                                *Urls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("loose.wav"))),
                                       QUrl::fromLocalFile(dir.filePath(QStringLiteral("album"))),
                                       QUrl::fromLocalFile(dir.filePath(QStringLiteral("empty")))}));
    EXPECT_TRUE(r.dropAccepted);
    ASSERT_TRUE(test::PumpUntil([&] { return !ShowsAWalk(f1); }));
    std::vector<std::string> paths = {"/m/playing.wav"};
    paths.insert(paths.end(), expected.begin(), expected.end());
    EXPECT_EQ(w.app->playlist.Paths(), paths);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1) << "the first dropped entry is current";
    EXPECT_EQ(w.device->FileName(), expected.front());
    EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
    EXPECT_TRUE(w.errors.isEmpty());

    // An empty folder alone: nothing added, what played plays on, and a box says why nothing came.
    const std::size_t calls = w.device->calls.size();
    DropOn(f1, test::InWindow(f1.Image2, {100, 200}),
           *Urls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("empty")))}));
    ASSERT_TRUE(test::PumpUntil([&] { return !ShowsAWalk(f1) && !w.errors.isEmpty(); }));
    EXPECT_EQ(w.app->playlist.Count(), static_cast<int>(paths.size()));
    EXPECT_EQ(w.device->calls.size(), calls);
    EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
    ASSERT_EQ(w.errors.size(), 1) << w.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(w.errors[0].contains(dir.filePath(QStringLiteral("empty")))) << w.errors[0].toStdString();
}

// An album of the formats other players' libraries hold, in any case of their extensions, with the
// playlists those players leave beside the tracks: the tracks are listed and the first plays; the
// playlists and the cover are not taken for songs.
TEST(Drop, AFolderOfEveryCommonFormatIsListedWithoutItsPlaylists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList tracks = {"01 a.flac", "02 b.OGG", "03 c.opus", "04 d.m4a", "05 e.mka", "06 f.webm",
                                "07 g.aiff", "08 h.aif", "09 i.wv",   "10 j.ape", "11 k.oga", "12 l.mp3"};
    const QStringList others = {"album.m3u", "album.m3u8", "album.pls", "album.xspf", "album.cue", "cover.jpg"};
    for (const QString& name : tracks + others) {
        QFile file(dir.filePath(QStringLiteral("album/") + name));
        QDir().mkpath(dir.filePath(QStringLiteral("album")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    std::vector<std::string> expected;
    for (const QString& name : tracks) expected.push_back(Bytes(dir.filePath(QStringLiteral("album/") + name)));
    for (const std::string& path : expected) w.device->AddMedium(path, {2000});

    DropOn(f1, test::InWindow(f1.Image2, {100, 200}), *Urls({QUrl::fromLocalFile(dir.filePath("album"))}));
    ASSERT_TRUE(test::PumpUntil([&] { return !ShowsAWalk(f1); }));
    EXPECT_EQ(w.app->playlist.Paths(), expected);
    EXPECT_TRUE(Plays(w, expected.front()));
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
}

// A whole music collection dropped at once: the window answers all along, the first file plays as
// soon as the walk has found it, the rest fill the list in order while the walk goes on, and the
// window shows the walk (a busy pointer, the count found so far in the title strip) until it ends.
// A second drop meanwhile waits its turn: its files come after the folder's, its first then plays.
TEST(Drop, AFolderOf200000FilesPlaysAtOnceAndFillsTheListInOrderWhileTheWindowAnswers)
{
    const test::TempDir dir("rorizu-collection");
    const test::LargeFolder folder(dir / "collection");
    const std::vector<std::string> collection = test::MakeMusicCollection(folder, test::Fixture("thirty.wav"), 200000);
    // Long enough to play on until the test is over: the empty files after it are no sound.
    const std::string loose = dir / "loose.wav";
    std::filesystem::create_symlink(test::Fixture("thirty.wav"), loose);
    const std::vector<std::string> small = {dir / "small/2.mp3", dir / "small/10.mp3"};
    std::filesystem::create_directories(dir / "small");
    for (const std::string& file : small) std::ofstream(file) << "";

    WindowFixture w(true);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    const std::string before = test::Fixture("sixty.mp3");
    test::OpenThroughDialog(w, before);
    ASSERT_TRUE(test::PumpUntil([&] { return Plays(w, before); }));

    std::vector<std::string> expected = {before};
    expected.insert(expected.end(), collection.begin(), collection.end());
    expected.push_back(loose);
    expected.insert(expected.end(), small.begin(), small.end());
    const int all = static_cast<int>(expected.size());
    const auto& list = w.app->playlist;

    test::Watchdog watchdog;
    const QPoint over = test::InWindow(f1.Image2, {100, 200});
    EXPECT_TRUE(DropOn(f1, over, *Urls({UrlOf(folder.path())})).dropAccepted);
    EXPECT_TRUE(DropOn(f1, over, *Urls({UrlOf(loose), UrlOf(dir / "small")})).dropAccepted);
    // Watched between the events the walk's news come in.
    int listedWhenTheFirstPlayed = -1, chosenWhenTheFirstPlayed = -1;
    std::set<int> listedSizes;
    bool busySeen = false;
    long long largestCountShown = 0;
    const QRegularExpression count(QStringLiteral("Найдено: (\\d+)"));
    const bool done = test::PumpUntil(
        [&] {
            listedSizes.insert(list.Count());
            busySeen = busySeen || ShowsAWalk(f1);
            if (const auto match = count.match(TitleStripText(f1)); match.hasMatch())
                largestCountShown = std::max(largestCountShown, match.captured(1).toLongLong());
            if (listedWhenTheFirstPlayed < 0 && Plays(w, collection.front())) {
                listedWhenTheFirstPlayed = list.Count();
                chosenWhenTheFirstPlayed = list.ItemIndex();
            }
            return list.Count() == all && !ShowsAWalk(f1);
        },
        240000);
    watchdog.Stop();
    std::cout << "    longest wait of a queued call: " << watchdog.Longest().count() << " ms; the first played with "
              << listedWhenTheFirstPlayed << " entries listed; " << listedSizes.size() << " sizes of the list seen\n";
    EXPECT_LT(watchdog.Longest(), test::Watchdog::kAnswerBound);
    ASSERT_TRUE(done) << list.Count() << " entries of " << all;
    EXPECT_TRUE(list.Paths() == expected) << "every file, in the walk's order, the second drop's after it";

    EXPECT_EQ(chosenWhenTheFirstPlayed, 1) << "the first found is the current entry";
    EXPECT_GT(listedWhenTheFirstPlayed, 1);
    EXPECT_LT(listedWhenTheFirstPlayed, 1 + static_cast<int>(collection.size()))
        << "the first file plays while the walk still goes on";
    EXPECT_GT(listedSizes.size(), 3u) << "the list fills in steps";
    EXPECT_TRUE(busySeen) << "a busy pointer while the walk lasts";
    EXPECT_GT(largestCountShown, 0) << "the title strip counts what was found";
    EXPECT_LE(largestCountShown, static_cast<long long>(collection.size() + small.size() + 1));

    // Then the second drop's own: its first file plays, its entry current.
    EXPECT_TRUE(Plays(w, loose));
    EXPECT_EQ(list.ItemIndex(), all - 3);
    EXPECT_FALSE(ShowsAWalk(f1));
    EXPECT_TRUE(TitleStripText(f1).isEmpty()) << TitleStripText(f1).toStdString();
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
}

// A walked folder whose first file the device cannot open is a drop whose first file fails: one
// error, nothing of it listed, however much the walk finds after it; a drop queued behind it goes
// on as ever.
TEST(Drop, AWalkedFolderWhoseFirstFileFailsAddsNothingAndTheNextDropGoesOn)
{
    const test::TempDir dir("rorizu-failing");
    std::filesystem::create_directories(dir / "album");
    for (int i = 1; i <= 3000; ++i) test::MakeEmptyFile(dir / ("album/" + std::to_string(i) + ".wav"));
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/playing.wav");
    // Every file of the folder but its first would open.
    for (int i = 2; i <= 3000; ++i) w.device->AddMedium(dir / ("album/" + std::to_string(i) + ".wav"), {2000});
    w.device->AddMedium("/m/after.wav", {2000});

    const QPoint over = test::InWindow(f1.Image2, {100, 200});
    DropOn(f1, over, *Urls({UrlOf(dir / "album")}));
    DropOn(f1, over, *Urls({QUrl::fromLocalFile(QStringLiteral("/m/after.wav"))}));
    ASSERT_TRUE(test::PumpUntil([&] { return !ShowsAWalk(f1); }));
    EXPECT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{"/m/playing.wav", "/m/after.wav"}));
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1);
    EXPECT_TRUE(Plays(w, "/m/after.wav"));
    ASSERT_EQ(w.errors.size(), 1) << w.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(w.errors[0].contains(QStringLiteral("album/1.wav"))) << w.errors[0].toStdString();
}

// Closing the player while a large folder is walked ends the walk at once: nothing more arrives,
// and the window goes without waiting for the rest of the folder.
TEST(Drop, ClosingThePlayerWhileAFolderIsWalkedEndsTheWalk)
{
    const test::TempDir dir("rorizu-closing");
    const test::LargeFolder discs(dir / "discs");
    const std::string first = discs / "0 first.wav";
    test::MakeEmptyFile(first);
    // Many folders, so that the walk goes on reading them long after it found the first file.
    for (int disc = 1; disc <= 1000; ++disc) {
        const std::string folder = discs / ("disc " + std::to_string(disc));
        std::filesystem::create_directory(folder);
        for (int track = 1; track <= 200; ++track) test::MakeEmptyFile(folder + "/" + std::to_string(track) + ".mp3");
    }

    auto w = std::make_unique<WindowFixture>();
    auto& f1 = w->form1();
    ASSERT_TRUE(test::ShowActive(f1));
    w->device->AddMedium(first, {60000});
    test::Watchdog watchdog;
    DropOn(f1, test::InWindow(f1.Image2, {100, 200}), *Urls({UrlOf(discs.path())}));
    ASSERT_TRUE(test::PumpUntil([&] { return Plays(*w, first); }));

    QTest::mouseClick(f1.BitBtn8, Qt::LeftButton, {}, f1.BitBtn8->rect().center());
    EXPECT_FALSE(f1.isVisible());
    const int listed = w->app->playlist.Count();
    test::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(w->app->playlist.Count(), listed) << "nothing arrives once the player is closed";
    std::cout << "    " << listed << " entries of 200001 listed when closed\n";
    w.reset();
    watchdog.Stop();
    std::cout << "    longest wait of a queued call: " << watchdog.Longest().count() << " ms\n";
    EXPECT_LT(watchdog.Longest(), test::Watchdog::kAnswerBound);
}

}  // namespace
}  // namespace rorizu
