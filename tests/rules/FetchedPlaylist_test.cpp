#include <gtest/gtest.h>

#include "playlist/FetchedPlaylist.h"

// A station's playlist as a server sends it: which entries are kept, with their titles, and which
// are dropped as local.

namespace rorizu {
namespace {

TEST(FetchedPlaylist, KeepsOnlyWebAddressesWithTheirTitlesFromEachFormat)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> addresses;
        std::vector<std::string> titles;
        int dropped;
    };
    const Case cases[] = {
        {"PLS, numbers out of order, keys in any case",
         "[playlist]\r\nNumberOfEntries=3\r\nTitle2=Two FM\r\nFile2=http://b/live\r\nfile1=https://a/x.mp3\r\n"
         "FILE3=/etc/passwd\r\nVersion=2\r\n",
         {"https://a/x.mp3", "http://b/live"},
         {"", "Two FM"},
         1},
        {"PLS with a file: entry and a relative one",
         "[playlist]\nFile1=file:///etc/hostname\nFile2=songs/a.mp3\n",
         {},
         {},
         2},
        {"M3U with EXTINF titles",
         "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,Rorizu FM\nhttp://r/live.ogg\n\n/m/a.mp3\nhttp://r/2\n",
         {"http://r/live.ogg", "http://r/2"},
         {"Rorizu FM", ""},
         1},
        {"a bare address", "http://r/live.mp3", {"http://r/live.mp3"}, {""}, 0},
        {"XSPF",
         "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
         "<track><title>A &amp; B</title><location>http://r/a?x=1&amp;y=2</location></track>"
         "<track><location>file:///etc/passwd</location></track></trackList></playlist>",
         {"http://r/a?x=1&y=2"},
         {"A & B"},
         1},
        {"nothing", "", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FetchedPlaylist list = ParseFetchedPlaylist(c.bytes);
        EXPECT_EQ(list.addresses, c.addresses);
        EXPECT_EQ(list.titles, c.titles);
        EXPECT_EQ(list.droppedLocal, c.dropped);
    }
}

TEST(FetchedPlaylist, AnAddressNamesAPlaylistByItsPathsEnding)
{
    for (const char* yes :
         {"http://r/station.pls", "https://r/a.M3U?listen=1", "http://r/x.m3u8#top", "http://r/a.xspf"})
        EXPECT_TRUE(NamesAPlaylist(yes)) << yes;
    for (const char* no : {"http://r/live.mp3", "http://r/pls", "/m/a.pls", "file:///m/a.m3u", "http://r/a?x=.pls"})
        EXPECT_FALSE(NamesAPlaylist(no)) << no;
}

}  // namespace
}  // namespace rorizu
