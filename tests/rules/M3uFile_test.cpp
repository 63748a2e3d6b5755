/*
 * Checks how M3U text becomes a list of paths and addresses, how file URIs and paths turn into
 * each other, and how the Load command uses both on a real file. ParseM3uText gets its text and
 * the playlist's folder as strings, so its cases need no disk; relative lines are joined to that
 * folder. Only the last test writes files, in a temporary folder that it empties and removes
 * itself.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TestKit.h"
#include "playback/PlaylistCommands.h"
#include "playlist/FileUri.h"
#include "playlist/M3uFile.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"

namespace rorizu {
namespace {

using Paths = std::vector<std::string>;

struct M3uCase {
    const char* name;
    std::string text;
    Paths entries;
    // Counts lines that name something the player cannot take, such as another host or a broken
    // escape. Comments, blank lines and a line holding a NUL are left out without being counted,
    // so most rows keep the default 0.
    std::size_t skipped = 0;
};

// Each form an M3U written by another program takes, read from the folder /lists.
TEST(M3uFile, EachFormReadsTheEntriesItNames)
{
    // Some literals are split because an escape would swallow the next character: \0 before 3
    // would read as one octal escape, and \xD8 before a as one hex escape. Texts with NULs carry
    // their length, as in the 28 bytes of the NUL row (9 + 10 + 9). In the big endian row the pair
    // D834 DD1E is U+1D11E, four bytes in UTF-8.
    const M3uCase cases[] = {
        {"plain, LF", "/m/a.mp3\n/m/b.wav\n", {"/m/a.mp3", "/m/b.wav"}},
        {"CR LF", "/m/a.mp3\r\n/m/b.wav\r\n", {"/m/a.mp3", "/m/b.wav"}},
        {"lone CR", "/m/a.mp3\r/m/b.wav", {"/m/a.mp3", "/m/b.wav"}},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF/m/a.mp3\n", {"/m/a.mp3"}},
        {"a byte-order mark only at the start",
         "/m/a.mp3\n\xEF\xBB\xBF/m/b.mp3\n",
         {"/m/a.mp3", "/lists/\xEF\xBB\xBF/m/b.mp3"}},
        {"extended M3U: header and EXTINF skipped",
         "#EXTM3U\n#EXTINF:123,Artist - Title\n/m/a.mp3\n#EXTINF:-1,Other\nb.wav\n",
         {"/m/a.mp3", "/lists/b.wav"}},
        {"blank and indented comment lines skipped", "\n   \n\t# note\n/m/a.mp3\n\n", {"/m/a.mp3"}},
        {"relative paths against the playlist's folder",
         "a.mp3\nsub/b.wav\n../c.mid\n",
         {"/lists/a.mp3", "/lists/sub/b.wav", "/lists/../c.mid"}},
        {"a colon in a name is a name", "Intro: part 2.mp3\n", {"/lists/Intro: part 2.mp3"}},
        {"file URI decoded to bytes, not UTF-8", "file:///m/%D0%9F%E9sn%20a.mp3\n", {"/m/\xD0\x9F\xE9sn a.mp3"}},
        {"file URI of localhost", "file://localhost/m/a.mp3\n", {"/m/a.mp3"}},
        {"file URI without a host part", "file:/m/a.mp3\n", {"/m/a.mp3"}},
        {"file URI in capitals", "FILE:///m/a.mp3\n", {"/m/a.mp3"}},
        {"file URI of another host skipped", "file://example.org/m/a.mp3\n/m/b.mp3\n", {"/m/b.mp3"}, 1},
        {"broken escape skipped", "file:///m/a%2.mp3\nfile:///m/%zz.mp3\n/m/b.mp3\n", {"/m/b.mp3"}, 2},
        {"escaped NUL skipped", "file:///m/a%00.mp3\n/m/b.mp3\n", {"/m/b.mp3"}, 1},
        {"web addresses kept in their place, other schemes skipped",
         "http://radio.example/stream\nHTTPS://x/y.mp3\n/m/a.mp3\nmms://x/y\nrtsp://x/z\n",
         {"http://radio.example/stream", "HTTPS://x/y.mp3", "/m/a.mp3"},
         2},
        {"trailing spaces kept: they may be part of a name", "/m/a.mp3 \n", {"/m/a.mp3 "}},
        {"a line holding a NUL is dropped, alone",
         std::string("/m/a.mp3\n/m/b\0.mp3\n/m/c.mp3\n", 28),
         {"/m/a.mp3", "/m/c.mp3"}},
        {"UTF-16 little endian",
         std::string("\xFF\xFE/\0m\0/\0\x16\x04.\0m\0p\0"
                     "3\0\r\0\n\0",
                     22),
         {"/m/\xD0\x96.mp3"}},
        {"UTF-16 big endian, a character outside the basic plane",
         std::string("\xFE\xFF\0/\xD8\x34\xDD\x1E\0\n", 10),
         {"/\xF0\x9D\x84\x9E"}},
        {"UTF-16 with a lone surrogate",
         std::string("\xFF\xFE/\0\x00\xD8"
                     "a\0",
                     8),
         {"/\xEF\xBF\xBD"
          "a"}},
        {"empty file", "", {}},
    };
    for (const M3uCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaylistContents read = ParseM3uText(c.text, "/lists");
        EXPECT_EQ(read.Paths(), c.entries);
        EXPECT_EQ(read.skipped, c.skipped);
    }
    // A playlist in the current folder leaves relative entries relative, as the current folder has them.
    EXPECT_EQ(ParseM3uText("a.mp3\n", "").Paths(), Paths{"a.mp3"});
    // The root already ends in a slash, so joining must not add a second one and give //a.mp3.
    EXPECT_EQ(ParseM3uText("a.mp3\n", "/").Paths(), Paths{"/a.mp3"});
}

TEST(M3uFile, ANameEndingInM3uOrM3u8InAnyCaseIsM3uWithoutAHeader)
{
    for (const char* name : {"/l/a.m3u", "/l/a.M3U", "/l/a.m3u8", "/l/a.M3u8"})
        EXPECT_TRUE(IsM3uFileName(name)) << name;
    // The ending is compared whole and needs its dot: m3u alone is a plain name, and m3u9 is not
    // accepted for starting with m3u.
    for (const char* name : {"/l/a.pls", "/l/m3u", "/l/a.m3u.txt", "/l/a.m3", "/l/a.m3u9"})
        EXPECT_FALSE(IsM3uFileName(name)) << name;
}

TEST(FileUri, PathsMakeURIsThatDecodeToTheSameBytes)
{
    struct Case {
        std::string path;
        std::string uri;
    };
    // The percent sign itself must be escaped, or 100%.wav would decode as a broken escape. Bytes
    // above ASCII are escaped one by one, so a name in any encoding comes back unchanged.
    const Case cases[] = {
        {"/m/a.mp3", "file:///m/a.mp3"},
        {"/m/a b#1?.mp3", "file:///m/a%20b%231%3F.mp3"},
        {"/m/100%.wav", "file:///m/100%25.wav"},
        {"/m/\xCF\xE5\xF1\xED\xFF.mp3", "file:///m/%CF%E5%F1%ED%FF.mp3"},  // Windows-1251, not UTF-8
        {"/", "file:///"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUriFromPath(c.path), c.uri);
        EXPECT_EQ(LocalPathFromFileUri(c.uri), c.path);
    }
    // In turn: another scheme, no slash before the path, no path at all, a host without a path, an
    // escape cut short, and another scheme again.
    for (const char* notLocal :
         {"http://x/a.mp3", "file:relative.mp3", "file://", "file://host", "file:///a%", "mailto:x"})
        EXPECT_EQ(LocalPathFromFileUri(notLocal), std::nullopt) << notLocal;
    // A query or fragment names no part of the file.
    EXPECT_EQ(LocalPathFromFileUri("file:///m/a.mp3#t=10"), "/m/a.mp3");
    // A scheme starts with a letter and is followed by ://, which keeps a song name with a colon
    // from being taken for an address.
    EXPECT_TRUE(LooksLikeUri("http://x"));
    EXPECT_TRUE(LooksLikeUri("a+b.c-d://x"));
    EXPECT_FALSE(LooksLikeUri("Intro: part.mp3"));
    EXPECT_FALSE(LooksLikeUri("1a://x"));
    EXPECT_FALSE(LooksLikeUri("/m/http://x"));
}

// Through the Load button's command: the entries and their shown names; saving stays the
// player's own format.
TEST(M3uFile, TheLoadCommandReadsAnM3u8FromDiskAndRebuildsTheShownNames)
{
    const test::TempDir tmp("rorizu-m3u");
    const std::string folder = tmp.path().string();
    const std::string list = folder + "/Party.M3U8";
    {
        // The stream lives in its own block so that it is flushed and closed before the list is
        // read back.
        std::ofstream out(list, std::ios::binary);
        out << "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:3,Tone\r\nsongs/one.mp3\r\nfile:///m/two%20too.wav\r\nhttp://x/y\r\n";
    }
    Playlist playlist;
    // An entry from before the load; the exact comparison below shows that loading replaces the
    // list and does not add to it.
    playlist.Append("old.mp3", "/old.mp3");
    LoadPlaylistCommand(playlist, list);
    EXPECT_EQ(playlist.Paths(), (Paths{folder + "/songs/one.mp3", "/m/two too.wav", "http://x/y"}));
    EXPECT_EQ(playlist.Shown(0), "one.mp3");
    EXPECT_EQ(playlist.Shown(1), "two too.wav");
    EXPECT_EQ(playlist.Shown(2), "http://x/y") << "a web address without a title shows whole";

    // The same file under a name that is not M3U is still read by what it holds.
    const std::string pls = folder + "/party.pls";
    std::rename(list.c_str(), pls.c_str());
    // Emptied first, so that the same three entries can only have come from the second load.
    playlist.Clear();
    LoadPlaylistCommand(playlist, pls);
    EXPECT_EQ(playlist.Paths(), (Paths{folder + "/songs/one.mp3", "/m/two too.wav", "http://x/y"}));
    // A missing M3U is the same open error as a missing playlist.
    EXPECT_THROW(LoadPlaylistCommand(playlist, folder + "/gone.m3u"), EFOpenError);
    // The failed load left the three entries in place: the file is opened before the old list is
    // given up.
    EXPECT_EQ(playlist.Count(), 3);
    // The file has to go first, since rmdir refuses a folder that is not empty.
    std::remove(pls.c_str());
    ::rmdir(folder.c_str());
}

}  // namespace
}  // namespace rorizu
