#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <string>
#include <vector>

#include "RadioServers.h"
#include "TestKit.h"
#include "WebFolder.h"
#include "WindowDriving.h"

// The real window on a station's link whose server sends a playlist, while the window fetches it:
// the user who leaves the entry meanwhile is not overruled when it comes, and a playlist that cannot
// be fetched is one box and the list goes on. The links are served by a web server of the test's own
// that can be slow or fail on the fetch (radio-http.py's &late= and &once=1); the stations they list
// are the test set-up's icecast2 mounts.

namespace rorizu {
namespace {

using test::PumpUntil;
using test::RadioServers;
using test::WebFolder;
using test::WindowFixture;

constexpr int kBoundMs = 40000;

std::string Joined(const QStringList& errors)
{
    return errors.join(QStringLiteral("; ")).toStdString();
}

bool Plays(WindowFixture& w, const std::string& address)
{
    MediaDevice& device = *w.app->platform.device;
    return device.FileName() == address && device.Mode() == MediaMode::Playing && device.Stream().live &&
           device.Position() > 0;
}

void Click(QWidget* button)
{
    test::Press(button, Qt::LeftButton, button->rect().center());
    test::Release(button, Qt::LeftButton, button->rect().center());
}

QPoint RowCentre(ui::TForm1& f1, int row)
{
    return f1.ListBox1->visualRect(f1.ListBox1->model()->index(row, 0)).center();
}

// How many requests for `link` the server has had (its log names each).
int Requests(const WebFolder& web, const std::string& link)
{
    const std::string log = test::ReadText(web.Folder() + "/.log");
    const std::string request = "GET " + link.substr(web.Address().size()) + " ";
    int count = 0;
    for (std::size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) ++count;
    return count;
}

// A web folder with the playlists the links serve: one that lists the test set-up's MP3 mount, one
// too big to be fetched, and bytes that are no playlist.
struct StationLinks {
    explicit StationLinks(const RadioServers& servers)
    {
        test::WriteText(tmp.path().string() + "/station.pls",
                        "[playlist]\nNumberOfEntries=1\nFile1=" + servers.Mp3Stream() + "\nTitle1=Станция\n");
        test::WriteText(tmp.path().string() + "/big.pls",
                        "[playlist]\nNumberOfEntries=1\nFile1=" + servers.Mp3Stream() + "\n" +
                            std::string(2 << 20, ';') + "\n");
        std::string garbage;
        for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
        test::WriteText(tmp.path().string() + "/garbage.bin", garbage);
        web.emplace(tmp.path().string());
    }
    // FILE served as a PLS playlist's type, with the misbehaviour `extra` (a query's parameters).
    std::string Link(const std::string& file, const std::string& extra) const
    {
        return web->Address("/listen?of=" + file + "&as=audio%2Fx-scpls" + extra);
    }

    test::TempDir tmp{"rorizu-served-fetch"};
    std::optional<WebFolder> web;
};

// The playlist comes three seconds after its headers: the device breaks on them at once, and the
// window's fetch waits for the body. What the user does meanwhile stands when it comes: its stations
// take the link's place, and the first of them does not start over a Stop, a Pause or another entry.
TEST(RadioServedFetch, WhatTheUserDidWhileThePlaylistCameStandsWhenItComes)
{
    RadioServers servers;
    const StationLinks links(servers);
    struct Case {
        const char* name;
        void (*leave)(ui::TForm1& f1);
        std::string plays;  // empty: nothing
    };
    const Case cases[] = {
        {"the Stop button", [](ui::TForm1& f1) { Click(f1.BitBtn2); }, ""},
        {"the Pause button", [](ui::TForm1& f1) { Click(f1.BitBtn3); }, ""},
        {"a double-click on the next entry",
         [](ui::TForm1& f1) { test::DoubleClick(f1.ListBox1->viewport(), Qt::LeftButton, RowCentre(f1, 1)); },
         servers.OggStream()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = links.Link("station.pls", "&late=3&n=" + std::to_string(++n));
        WindowFixture w(true);
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        test::DropText(f1, link + "\n" + servers.OggStream());
        // The device's request, then the window's fetch of the playlist.
        ASSERT_TRUE(PumpUntil([&] { return Requests(*links.web, link) >= 2; }, kBoundMs)) << Joined(w.errors);
        ASSERT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{link, servers.OggStream()}));
        c.leave(f1);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return w.app->playlist.Paths() == std::vector<std::string>{servers.Mp3Stream(), servers.OggStream()};
            },
            kBoundMs))
            << Joined(w.errors);
        if (!c.plays.empty()) {
            EXPECT_TRUE(PumpUntil([&] { return Plays(w, c.plays); }, kBoundMs)) << Joined(w.errors);
        }
        // Long enough for the station to have connected and sounded, had it been started.
        PumpUntil([] { return false; }, 4000);
        MediaDevice& device = *w.app->platform.device;
        if (c.plays.empty()) {
            EXPECT_NE(device.Mode(), MediaMode::Playing) << device.FileName();
        } else {
            EXPECT_TRUE(Plays(w, c.plays)) << device.FileName();
        }
        EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    }
}

// A served playlist that cannot be fetched (gone by the second request, slower than the fetch's
// bound, too big, no playlist at all) is one box naming the link and why, and the list goes on past
// the link as past a damaged file; the link stays listed.
TEST(RadioServedFetch, AServedPlaylistThatCannotBeFetchedIsOneBoxAndTheListGoesOn)
{
    RadioServers servers;
    const StationLinks links(servers);
    struct Case {
        const char* name;
        std::string link;
        const char* reason;
    };
    const Case cases[] = {
        {"gone: 404", links.Link("station.pls", "&once=1"), "404"},
        {"slower than the bound", links.Link("station.pls", "&late=8"), "within its time"},
        {"too big", links.Link("big.pls", ""), "larger than 1024 KiB"},
        {"no playlist", links.Link("garbage.bin", ""), "is no playlist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w(true);
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        test::DropText(f1, c.link + "\n" + servers.OggStream());
        ASSERT_TRUE(PumpUntil([&] { return Plays(w, servers.OggStream()); }, kBoundMs)) << Joined(w.errors);
        EXPECT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{c.link, servers.OggStream()}));
        EXPECT_EQ(w.app->playlist.ItemIndex(), 1);
        PumpUntil([] { return false; }, 1000);
        ASSERT_EQ(w.errors.size(), 1) << Joined(w.errors);
        EXPECT_TRUE(w.errors.front().contains(QString::fromStdString(c.link))) << Joined(w.errors);
        EXPECT_TRUE(w.errors.front().contains(QString::fromUtf8(c.reason))) << Joined(w.errors);
    }
}

}  // namespace
}  // namespace rorizu
