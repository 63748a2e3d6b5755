/*
 * Feeds literal playlist texts and addresses to ParseFetchedPlaylist and NamesAPlaylist and
 * compares the results with tables of expected values. Each row is parsed from its own bytes, with
 * no player or device involved, so no row depends on the one before it. The trace or the streamed
 * address tells which row failed.
 */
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
        // Runs parallel to addresses: titles[i] belongs to addresses[i], and an entry without a
        // title keeps its place with an empty string.
        std::vector<std::string> titles;
        int dropped;
    };
    // PLS entries come back in the order of their numbers, not of their lines: file1 is written
    // after File2 yet is the first address, and Title2 lands at index 1. FILE3 names a path, so it
    // is only counted as dropped.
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

// Bytes a server sent that are no text (a sound file, an image under a playlist's type) are read as
// no playlist at all, not as lines of local names; a text in UTF-16 is text.
TEST(FetchedPlaylist, BytesThatAreNoTextAreNoPlaylist)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool binary;
    };
    // The lengths are given because a string built from a bare literal would stop at its first
    // NUL. The UTF-16 row has 2 bytes of byte-order mark and 9 characters of 2 bytes, 20 in all.
    const Case cases[] = {
        {"an MP3's frame header", std::string("\xFF\xFB\x90\x44\x00\x00\x00", 7) + "rest", true},
        {"a PNG", std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16), true},
        {"a PLS with tabs and a page break", "[playlist]\r\n\tFile1=http://r/a\f\n", false},
        {"an M3U in UTF-16", std::string("\xFF\xFEh\0t\0t\0p\0:\0/\0/\0r\0\n\0", 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FetchedPlaylist list = ParseFetchedPlaylist(c.bytes);
        EXPECT_EQ(list.binary, c.binary);
        if (c.binary) {
            EXPECT_TRUE(list.addresses.empty());
            EXPECT_EQ(list.droppedLocal, 0);
        }
    }
    EXPECT_EQ(ParseFetchedPlaylist("[playlist]\nFile1=http://r/a\n").addresses, std::vector<std::string>{"http://r/a"});
}

TEST(FetchedPlaylist, AnAddressNamesAPlaylistByItsPathsEnding)
{
    for (const char* yes :
         {"http://r/station.pls", "https://r/a.M3U?listen=1", "http://r/x.m3u8#top", "http://r/a.xspf"})
        EXPECT_TRUE(NamesAPlaylist(yes)) << yes;
    // Each misses one condition: no dot before the ending, a local path, a file: address, or an
    // ending that belongs to the query and not to the path.
    for (const char* no : {"http://r/live.mp3", "http://r/pls", "/m/a.pls", "file:///m/a.m3u", "http://r/a?x=.pls"})
        EXPECT_FALSE(NamesAPlaylist(no)) << no;
}

}  // namespace
}  // namespace rorizu
