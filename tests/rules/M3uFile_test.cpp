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
};

// Each form an M3U written by another program takes, read from the folder /lists.
TEST(M3uFile, EachFormReadsTheEntriesItNames)
{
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
        {"file URI of another host skipped", "file://example.org/m/a.mp3\n/m/b.mp3\n", {"/m/b.mp3"}},
        {"broken escape skipped", "file:///m/a%2.mp3\nfile:///m/%zz.mp3\n/m/b.mp3\n", {"/m/b.mp3"}},
        {"escaped NUL skipped", "file:///m/a%00.mp3\n/m/b.mp3\n", {"/m/b.mp3"}},
        {"web and stream addresses skipped",
         "http://radio.example/stream\nhttps://x/y.mp3\nmms://x/y\n/m/a.mp3\n",
         {"/m/a.mp3"}},
        {"trailing spaces kept: they may be part of a name", "/m/a.mp3 \n", {"/m/a.mp3 "}},
        {"a NUL ends the text", std::string("/m/a.mp3\n/m/b\0.mp3\n/m/c.mp3\n", 28), {"/m/a.mp3", "/m/b"}},
        {"empty file", "", {}},
    };
    for (const M3uCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseM3uText(c.text, "/lists"), c.entries);
    }
    // A playlist in the current folder leaves relative entries relative, as the current folder has them.
    EXPECT_EQ(ParseM3uText("a.mp3\n", ""), Paths{"a.mp3"});
    EXPECT_EQ(ParseM3uText("a.mp3\n", "/"), Paths{"/a.mp3"});
}

TEST(M3uFile, ANameEndingInM3uOrM3u8InAnyCaseIsReadAsM3u)
{
    for (const char* name : {"/l/a.m3u", "/l/a.M3U", "/l/a.m3u8", "/l/a.M3u8"})
        EXPECT_TRUE(IsM3uFileName(name)) << name;
    for (const char* name : {"/l/a.pls", "/l/m3u", "/l/a.m3u.txt", "/l/a.m3", "/l/a.m3u9"})
        EXPECT_FALSE(IsM3uFileName(name)) << name;
}

TEST(FileUri, PathsMakeURIsThatDecodeToTheSameBytes)
{
    struct Case {
        std::string path;
        std::string uri;
    };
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
    for (const char* notLocal :
         {"http://x/a.mp3", "file:relative.mp3", "file://", "file://host", "file:///a%", "mailto:x"})
        EXPECT_EQ(LocalPathFromFileUri(notLocal), std::nullopt) << notLocal;
    // A query or fragment names no part of the file.
    EXPECT_EQ(LocalPathFromFileUri("file:///m/a.mp3#t=10"), "/m/a.mp3");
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
        std::ofstream out(list, std::ios::binary);
        out << "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:3,Tone\r\nsongs/one.mp3\r\nfile:///m/two%20too.wav\r\nhttp://x/y\r\n";
    }
    Playlist playlist;
    playlist.Append("old.mp3", "/old.mp3");
    LoadPlaylistCommand(playlist, list);
    EXPECT_EQ(playlist.Paths(), (Paths{folder + "/songs/one.mp3", "/m/two too.wav"}));
    EXPECT_EQ(playlist.Shown(0), "one.mp3");
    EXPECT_EQ(playlist.Shown(1), "two too.wav");

    // The same command on a name that is not M3U reads every line as a path, as it always did.
    const std::string pls = folder + "/party.pls";
    std::rename(list.c_str(), pls.c_str());
    LoadPlaylistCommand(playlist, pls);
    EXPECT_EQ(playlist.Count(), 5) << "five lines, five entries";
    // A missing M3U is the same open error as a missing playlist.
    EXPECT_THROW(LoadPlaylistCommand(playlist, folder + "/gone.m3u"), EFOpenError);
    EXPECT_EQ(playlist.Count(), 5);
    std::remove(pls.c_str());
    ::rmdir(folder.c_str());
}

}  // namespace
}  // namespace rorizu
