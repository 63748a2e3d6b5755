#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "RadioServers.h"
#include "WindowDriving.h"

// What names a station in the real window, playing from the real servers of the test set-up: the
// title its playlist gives it (each format's, by each way a playlist comes), over the name its
// server gives (icy-name "Rorizu Test FM"); and a station's link whose server says it sends a
// playlist, which is read as one.

namespace rorizu {
namespace {

using test::PumpUntil;
using test::RadioServers;
using test::WindowFixture;

// Generous: a listener that comes as the server's burst is short takes seconds to sound.
constexpr int kBoundMs = 40000;

void DropFile(ui::TForm1& f1, const std::string& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    test::DropData(f1, data);
}

// The first row as the list shows it.
QString ListedFirst(ui::TForm1& f1)
{
    return f1.ListBox1->model()->index(0, 0).data().toString();
}

struct Way {
    const char* name;
    // Hands the playlist over as the user does.
    void (*handOver)(WindowFixture& w, const std::string& playlist);
};

const Way kWays[] = {
    {"dropped", [](WindowFixture& w, const std::string& list) { DropFile(w.form1(), list); }},
    {"loaded, then double-clicked",
     [](WindowFixture& w, const std::string& list) {
         w.form1().dialogs.OpenDialog2 = [list] { return std::optional<std::string>(list); };
         w.form1().BitBtn18Click();
         ASSERT_EQ(w.app->playlist.Count(), 1);
         test::DoubleClick(w.form1().ListBox1->viewport(), Qt::LeftButton, {20, 7});
     }},
    {"handed over as on the command line",
     [](WindowFixture& w, const std::string& list) { w.form1().OpenFiles({list}); }},
    {"handed over as by OpenUri",
     [](WindowFixture& w, const std::string& list) { w.form1().OpenFilesInTurn({{list}}); }},
};

// A local playlist's title names its station in the list and in the caption while it plays, in
// each format and by every way a playlist comes in; the server's icy-name does not replace it.
TEST(RadioNames, ALocalPlaylistsTitleNamesItsStationInTheListAndTheCaption)
{
    RadioServers servers;
    const test::TempDir tmp("rorizu-radio-names");
    struct Format {
        const char* file;
        std::string text;
        std::string station;
        const char* title;
    };
    const Format pls{"station.pls",
                     "[playlist]\nNumberOfEntries=1\nFile1=" + servers.Mp3Stream() + "\nTitle1=Моя станция\n",
                     servers.Mp3Stream(), "Моя станция"};
    const Format m3u{"station.m3u8", "#EXTM3U\n#EXTINF:-1,Моя станция M3U\n" + servers.OggStream() + "\n",
                     servers.OggStream(), "Моя станция M3U"};
    const Format xspf{"station.xspf",
                      "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                      "<track><location>" +
                          servers.Mp3Stream() +
                          "</location><title>Моя станция XSPF</title></track></trackList></playlist>",
                      servers.Mp3Stream(), "Моя станция XSPF"};
    struct Case {
        const Way& way;
        const Format& format;
    };
    const Case cases[] = {
        {kWays[0], pls}, {kWays[0], m3u}, {kWays[0], xspf}, {kWays[1], pls}, {kWays[2], xspf}, {kWays[3], m3u},
    };
    for (const Case& c : cases) {
        const Format& format = c.format;
        SCOPED_TRACE(std::string(c.way.name) + ", " + format.file);
        const std::string list = tmp.path().string() + "/" + format.file;
        test::WriteText(list, format.text);
        WindowFixture w(true);
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        c.way.handOver(w, list);
        ASSERT_TRUE(PumpUntil([&] { return test::PlaysStation(w, format.station); }, kBoundMs)) << test::Boxes(w);
        EXPECT_EQ(w.app->playlist.Paths(), std::vector<std::string>{format.station});
        EXPECT_EQ(ListedFirst(f1).toStdString(), format.title);
        // Past the connection and the buffering: the playlist's name, not the server's, and it stays.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return w.app->platform.device->Stream().bufferingPercent >= 100 &&
                       f1.windowTitle().toStdString() == format.title;
            },
            kBoundMs))
            << f1.windowTitle().toStdString() << " / " << w.app->platform.device->Stream().station;
        PumpUntil([] { return false; }, 500);
        EXPECT_EQ(f1.windowTitle().toStdString(), format.title);
        EXPECT_TRUE(w.errors.isEmpty()) << test::Boxes(w);
    }
}

// A station's playlist fetched from the network names its stations by its titles too; a station
// its playlist gives no title is named by its server.
TEST(RadioNames, AFetchedPlaylistsTitleNamesItsStation)
{
    RadioServers servers;
    struct Case {
        const char* link;
        std::string station;
        const char* shown;
        const char* caption;
    };
    const Case cases[] = {
        {"/named.pls", servers.Mp3Stream(), "Станция из PLS", "Станция из PLS"},
        {"/named.m3u", servers.Mp3Stream(), "Станция из M3U", "Станция из M3U"},
        {"/named.xspf", servers.OggStream(), "Станция из XSPF", "Станция из XSPF"},
        {"/remote.pls", servers.Mp3Stream(), nullptr, "Rorizu Test FM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        WindowFixture w(true);
        auto& f1 = w.form1();
        ASSERT_EQ(test::DropAndPlay(w, servers.Http() + c.link, c.station, kBoundMs), "");
        const std::string shown = c.shown ? c.shown : c.station.substr(c.station.find("//") + 2);
        EXPECT_EQ(ListedFirst(f1).toStdString(), shown);
        EXPECT_TRUE(PumpUntil([&] { return f1.windowTitle().toStdString() == c.caption; }, kBoundMs))
            << f1.windowTitle().toStdString();
    }
}

// A link with no playlist extension, served with a playlist's media type, is fetched and replaced
// by the stations it lists (only its web addresses), which play under its titles.
TEST(RadioNames, AStationsLinkServedAsAPlaylistIsReplacedByItsStations)
{
    RadioServers servers;
    struct Case {
        const char* type;
        const char* file;
        std::string station;
        const char* shown;
        int errors;
    };
    const Case cases[] = {
        {"audio/x-scpls", "named.pls", servers.Mp3Stream(), "Станция из PLS", 0},
        {"audio/x-mpegurl", "named.m3u", servers.Mp3Stream(), "Станция из M3U", 0},
        {"audio/mpegurl", "named.m3u", servers.Mp3Stream(), "Станция из M3U", 0},
        {"application/vnd.apple.mpegurl", "named.m3u", servers.Mp3Stream(), "Станция из M3U", 0},
        {"application/x-mpegurl", "named.m3u", servers.Mp3Stream(), "Станция из M3U", 0},
        {"application/xspf+xml", "named.xspf", servers.OggStream(), "Станция из XSPF", 0},
        {"audio/x-scpls; charset=UTF-8", "remote.pls", servers.Mp3Stream(), nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string link = servers.Http() + "/listen?of=" + c.file +
                                 "&as=" + QUrl::toPercentEncoding(QString::fromUtf8(c.type)).toStdString();
        WindowFixture w(true);
        auto& f1 = w.form1();
        ASSERT_EQ(test::DropAndPlay(w, link, c.station, kBoundMs), "");
        EXPECT_EQ(w.app->playlist.Paths(), std::vector<std::string>{c.station});
        if (c.shown) {
            EXPECT_EQ(ListedFirst(f1).toStdString(), c.shown);
        }
        PumpUntil([] { return false; }, 300);
        ASSERT_EQ(w.errors.size(), c.errors) << test::Boxes(w);
        if (c.errors > 0) {
            EXPECT_TRUE(w.errors.front().contains(QStringLiteral("2 local files"))) << w.errors.front().toStdString();
            EXPECT_TRUE(w.errors.front().contains(QString::fromStdString(link))) << w.errors.front().toStdString();
        }
    }
}

// Such a link already in the list is read when it is reached, not only when it is handed over: a
// double-click on it, or the advance past a station that breaks. Its stations take its place among
// the entries and the first plays; a served playlist that lists its own link is read once, and then
// its link breaks as any other.
TEST(RadioNames, AServedPlaylistsLinkInTheListIsReplacedWhenItIsReached)
{
    RadioServers servers;
    const test::LoopbackSocket refusing(false);
    const test::TempDir tmp("rorizu-radio-served");
    const std::string named = servers.Http() + "/listen?of=named.pls&as=audio%2Fx-scpls";
    const std::string self = servers.Http() + "/listen?of=self.pls&as=audio%2Fx-scpls";
    struct Case {
        const char* name;
        std::vector<std::string> listed;
        int clickedRow;
        std::vector<std::string> after;  // the list once the link was read
        int current;
        std::string plays;  // empty: nothing plays
        int boxes;
        const char* box;  // in the last box
    };
    const Case cases[] = {
        {"double-clicked",
         {named, servers.OggStream()},
         0,
         {servers.Mp3Stream(), servers.OggStream()},
         0,
         servers.Mp3Stream(),
         0,
         nullptr},
        {"gone into by the advance",
         {refusing.Address(), named},
         0,
         {refusing.Address(), servers.Mp3Stream()},
         1,
         servers.Mp3Stream(),
         1,
         "Connection refused"},
        {"listing its own link", {self}, 0, {self}, 0, "", 1, "playlist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "#EXTM3U\n";
        for (const std::string& entry : c.listed) text += entry + "\n";
        const std::string list = tmp.path().string() + "/list.m3u8";
        test::WriteText(list, text);
        WindowFixture w(true);
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        f1.dialogs.OpenDialog2 = [list] { return std::optional<std::string>(list); };
        f1.BitBtn18Click();
        ASSERT_EQ(w.app->playlist.Paths(), c.listed);
        test::DoubleClick(f1.ListBox1->viewport(), Qt::LeftButton, {20, 7 + 15 * c.clickedRow});
        if (!c.plays.empty()) {
            ASSERT_TRUE(PumpUntil([&] { return test::PlaysStation(w, c.plays); }, kBoundMs)) << test::Boxes(w);
        } else {
            ASSERT_TRUE(PumpUntil([&] { return w.errors.size() >= c.boxes; }, kBoundMs));
        }
        EXPECT_EQ(w.app->playlist.Paths(), c.after);
        EXPECT_EQ(w.app->playlist.ItemIndex(), c.current);
        // Nothing more comes: no second read, no second box.
        PumpUntil([] { return false; }, 3000);
        EXPECT_EQ(w.app->playlist.Paths(), c.after);
        ASSERT_EQ(w.errors.size(), c.boxes) << test::Boxes(w);
        if (c.box) {
            EXPECT_TRUE(w.errors.back().contains(QString::fromUtf8(c.box))) << w.errors.back().toStdString();
        }
        if (!c.plays.empty()) {
            EXPECT_TRUE(test::PlaysStation(w, c.plays));
        }
    }
}

}  // namespace
}  // namespace rorizu
