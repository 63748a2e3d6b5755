/*
 * Feeds playlists in several formats to the reader and compares the paths, the titles and the
 * number of entries left out. The format tests are tables whose rows pair a text with the name it
 * came from, and ExpectReads runs a row through ParsePlaylist. The last three tests use files in a
 * temporary folder and go through loading, saving and the expansion of paths handed over, where
 * entries left out surface as ESkippedEntries while the usable ones are still taken.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestKit.h"
#include "playback/HandedPlaylists.h"
#include "playback/PlaylistCommands.h"
#include "playback/ShownName.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistReading.h"

namespace rorizu {
namespace {

using Paths = std::vector<std::string>;

// One row of a table. No file stands behind fileName: its folder is put before relative entries,
// and its extension can settle the format. Empty titles are not compared at all, so a row that
// expects untitled entries lists "" for each of them.
struct ReadCase {
    const char* name;
    std::string fileName;  // where the bytes came from
    std::string bytes;
    Paths paths;
    std::size_t skipped = 0;
    std::vector<std::string> titles = {};  // of each entry, when the case looks at them
};

void ExpectReads(const ReadCase& c)
{
    SCOPED_TRACE(c.name);
    const PlaylistContents read = ParsePlaylist(c.bytes, c.fileName);
    EXPECT_EQ(read.Paths(), c.paths);
    EXPECT_EQ(read.skipped, c.skipped);
    if (!c.titles.empty()) {
        std::vector<std::string> titles;
        for (const PlaylistEntry& entry : read.entries) titles.push_back(entry.title);
        EXPECT_EQ(titles, c.titles);
    }
}

// The standard PLS, as radio stations and other players write it.
TEST(PlaylistReading, IniStylePlsReadsItsFileEntriesInTheOrderOfTheirNumbers)
{
    // Numbers are compared by value: File10 follows File2, File02 is number 2 again and its later
    // line wins, and a number too long for an integer still sorts last. Titles are kept for web
    // addresses and left empty for files. Other schemes and a file URI on another host count as
    // skipped, while broken keys and a File line without a value do not. The header [other] does
    // not end the reading: File1 after it is still taken.
    const ReadCase cases[] = {
        {"as another player writes it",
         "/lists/a.pls",
         "[playlist]\r\nFile1=/m/one.mp3\r\nTitle1=One\r\nLength1=215\r\nFile2=two.wav\r\nTitle2=Two\r\n"
         "Length2=-1\r\nNumberOfEntries=2\r\nVersion=2\r\n",
         {"/m/one.mp3", "/lists/two.wav"},
         0,
         {"", ""}},
        {"ordered by number, not by line",
         "/lists/a.pls",
         "[playlist]\nFile10=/m/ten.mp3\nFile2=/m/two.mp3\nFile1=/m/one.mp3\nFile02=/m/two-again.mp3\n",
         {"/m/one.mp3", "/m/two-again.mp3", "/m/ten.mp3"}},
        {"NumberOfEntries not trusted",
         "/lists/a.pls",
         "[playlist]\nNumberOfEntries=1\nFile1=/m/a.mp3\nFile2=/m/b.mp3\nFile3=/m/c.mp3\n",
         {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}},
        {"NumberOfEntries larger than the entries",
         "/lists/a.pls",
         "[playlist]\nNumberOfEntries=9\nFile1=/m/a.mp3\n",
         {"/m/a.mp3"}},
        {"header and keys in any case, blanks around them",
         "/lists/a.pls",
         "\n  \r\n [PlayList] \nfile1 = /m/a.mp3 \n\tFILE2=b.mp3\n",
         {"/m/a.mp3", "/lists/b.mp3"}},
        {"file URIs decoded to bytes",
         "/lists/a.pls",
         "[playlist]\nFile1=file:///m/%CF%E5%F1%ED%FF.mp3\n",
         {"/m/\xCF\xE5\xF1\xED\xFF.mp3"}},
        {"a web address keeps its place and its title",
         "/lists/radio.pls",
         "[playlist]\nFile1=/m/a.mp3\nTitle1=Not shown\nFile2=http://radio.example:8000/live\nTitle2=Radio One\n"
         "File3=https://x/y.ogg\n",
         {"/m/a.mp3", "http://radio.example:8000/live", "https://x/y.ogg"},
         0,
         {"", "Radio One", ""}},
        {"other schemes counted, not kept",
         "/lists/a.pls",
         "[playlist]\nFile1=mms://x/y\nFile2=/m/a.mp3\nFile3=rtsp://x/z\nFile4=file://other.host/m/b.mp3\n",
         {"/m/a.mp3"},
         3},
        {"a title without a file adds nothing, an empty file neither",
         "/lists/a.pls",
         "[playlist]\nTitle1=Ghost\nFile2=\nFile3=/m/a.mp3\n",
         {"/m/a.mp3"}},
        {"comments, other sections and broken keys passed over",
         "/lists/a.pls",
         "[playlist]\n; note\n#note\n[other]\nFilex=/m/no.mp3\nFile=/m/no.mp3\nFile-1=/m/no.mp3\nFile1=/m/a.mp3\n",
         {"/m/a.mp3"}},
        {"a line holding a NUL dropped alone",
         "/lists/a.pls",
         std::string("[playlist]\nFile1=/m/a\0.mp3\nFile2=/m/b.mp3\n", 42),
         {"/m/b.mp3"}},
        {"a number far beyond any integer",
         "/lists/a.pls",
         "[playlist]\nFile99999999999999999999999=/m/z.mp3\nFile5=/m/a.mp3\n",
         {"/m/a.mp3", "/m/z.mp3"}},
        {"behind a UTF-8 byte-order mark",
         "/lists/a.pls",
         "\xEF\xBB\xBF[playlist]\nFile1=/m/\xD0\x96.mp3\n",
         {"/m/\xD0\x96.mp3"}},
        {"in UTF-16",
         "/lists/a.pls",
         std::string("\xFF\xFE[\0p\0l\0a\0y\0l\0i\0s\0t\0]\0\n\0F\0i\0l\0e\0"
                     "1\0=\0/\0\x16\x04\n\0",
                     42),
         {"/\xD0\x96"}},
        {"in the root folder", "/a.pls", "[playlist]\nFile1=a.mp3\n", {"/a.mp3"}},
        {"the header only", "/lists/a.pls", "[playlist]\r\n", {}},
    };
    // The two texts above that hold NULs carry their length, 42 each, because a std::string made
    // from the bare literal would stop at the first NUL. In the UTF-16 one the bytes 16 04 are
    // U+0416, which comes back as D0 96 in UTF-8. That literal is split before the digit 1 because
    // \01 would be read as a single octal escape.
    for (const ReadCase& c : cases) ExpectReads(c);
}

TEST(PlaylistReading, XspfReadsTheLocationOfEachTrack)
{
    // This title belongs to the playlist and stands outside the tracks, so it must not turn up as
    // the title of an entry.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" "
                             "xmlns=\"http://xspf.org/ns/0/\">\n<title>Mine</title>\n<trackList>\n";
    const std::string tail = "</trackList>\n</playlist>\n";
    // A track gives at most one entry, from the first location directly inside it; one nested in
    // an extension does not count. Percent escapes become raw bytes, valid UTF-8 or not. The four
    // skipped tracks are the one without a location, rtsp, urn and the broken escape %zz. A track
    // cut off by the end of the text is dropped without being counted.
    const ReadCase cases[] = {
        {"file URIs, relative references, web addresses",
         "/lists/a.xspf",
         head +
             "<track><location>file:///m/one%20a.mp3</location><title>One</title></track>\n"
             "<track><title>Two</title><location>sub/two%20b.wav</location></track>\n"
             "<track><location> http://radio.example/live </location><title>Radio &amp; more</title></track>\n"
             "<track><location>/m/abs.mid</location></track>\n" +
             tail,
         {"/m/one a.mp3", "/lists/sub/two b.wav", "http://radio.example/live", "/m/abs.mid"},
         0,
         {"", "", "Radio & more", ""}},
        {"the first location of a track only",
         "/lists/a.xspf",
         head + "<track><location>/m/a.mp3</location><location>/m/alt.mp3</location></track>" + tail,
         {"/m/a.mp3"}},
        {"bytes escaped in a URI come back as bytes",
         "/lists/a.xspf",
         head + "<track><location>file:///m/%CF%E5%F1%ED%FF.mp3</location></track>" + tail,
         {"/m/\xCF\xE5\xF1\xED\xFF.mp3"}},
        {"tracks without a location, of other schemes, with broken escapes skipped and counted",
         "/lists/a.xspf",
         head +
             "<track><title>No location</title></track><track><location>rtsp://x/y</location></track>"
             "<track><location>urn:x:y</location></track><track><location>a%zz.mp3</location></track>"
             "<track><location>file:///m/ok.mp3</location></track>" +
             tail,
         {"/m/ok.mp3"},
         4},
        {"elements outside tracks and the playlist's own location passed over",
         "/lists/a.xspf",
         head +
             "<location>/m/not-a-track.mp3</location><track><extension application=\"x\"><location>/m/no.mp3"
             "</location></extension><location>/m/a.mp3</location></track>" +
             tail,
         {"/m/a.mp3"}},
        {"without the namespace, on one line",
         "/lists/a.xspf",
         "<playlist><trackList><track><location>a.mp3</location></track></trackList></playlist>",
         {"/lists/a.mp3"}},
        {"XML broken after a track keeps the track",
         "/lists/a.xspf",
         head + "<track><location>/m/a.mp3</location></track><track><location>/m/b",
         {"/m/a.mp3"}},
        {"no tracks", "/lists/a.xspf", head + tail, {}},
        {"in UTF-16, as XML may be",
         "/lists/a.xspf",
         [] {
             const std::string xml = "<playlist><trackList><track><location>/m/\xD0\x96.mp3</location></track>"
                                     "</trackList></playlist>";
             std::string bytes = "\xFF\xFE";
             // Widens the text to little-endian UTF-16: an ASCII byte gets a zero byte after it,
             // and the pair D0 96 becomes the single unit 16 04, written when 96 is met. This
             // works for ASCII and that one letter, so other characters in the text would need
             // more code.
             for (const char c : xml) {
                 if (c == '\xD0') continue;
                 if (c == '\x96') {
                     bytes += "\x16\x04";
                     continue;
                 }
                 bytes += c;
                 bytes += '\0';
             }
             return bytes;
         }(),
         {"/m/\xD0\x96.mp3"}},
    };
    for (const ReadCase& c : cases) ExpectReads(c);
    // XML that breaks before any track is not a playlist: the box says why.
    try {
        // The text ends inside its first track, so there is nothing to keep. With a whole track
        // before the break, as in the table above, the same damage is accepted.
        ParsePlaylist("<playlist><trackList><track><location>/m/a", "/lists/broken.xspf");
        ADD_FAILURE() << "broken XML read as an empty playlist";
    } catch (const EFOpenError& error) {
        EXPECT_NE(std::string(error.what()).find("/lists/broken.xspf"), std::string::npos) << error.what();
    }
}

// The format is told by what the file holds; a file the player wrote is read as it always was.
TEST(PlaylistReading, TheFormatIsToldByTheBytesAndThePlayersOwnListsReadAsTheyAlwaysDid)
{
    const ReadCase cases[] = {
        {"the player's own list, as it writes it",
         "/lists/a.pls",
         "C:\\Music\\a.mp3\r\n/home/u/b.wav\r\nD:song.wav\r\n",
         {"C:\\Music\\a.mp3", "/home/u/b.wav", "D:song.wav"}},
        {"the player's own list: lines kept whole, relative and odd ones too",
         "/lists/a.pls",
         "  spaced  \r\n#not a comment\r\nrelative.mp3\r\nhttp://x/y\r\nmms://x/y\r\n",
         {"  spaced  ", "#not a comment", "relative.mp3", "http://x/y", "mms://x/y"}},
        {"the player's own list: a NUL still ends it",
         "/lists/a.pls",
         std::string("/m/a.mp3\r\n/m/b\0c\r\n/m/d\r\n", 24),
         {"/m/a.mp3", "/m/b"}},
        {"the player's own list under any name", "/lists/a.txt", "/m/a.mp3\n", {"/m/a.mp3"}},
        {"an M3U by its header, whatever its name", "/lists/a.pls", "#EXTM3U\n#EXTINF:1,x\nb.mp3\n", {"/lists/b.mp3"}},
        {"an M3U by its name, without a header", "/lists/a.m3u", "#comment\nb.mp3\n", {"/lists/b.mp3"}},
        {"a byte-order mark is no mark of the player's own lists",
         "/lists/a.pls",
         "\xEF\xBB\xBF#x\nb.mp3\n",
         {"/lists/b.mp3"}},
        {"INI even when named .m3u", "/lists/a.m3u", "[playlist]\nFile1=/m/a.mp3\n", {"/m/a.mp3"}},
        {"XSPF by its XML, whatever its name",
         "/lists/a.pls",
         "\n<?xml version=\"1.0\"?><playlist><trackList><track><location>/m/a.mp3</location></track></trackList>"
         "</playlist>",
         {"/m/a.mp3"}},
        {"a line [playlist] further down is a path",
         "/lists/a.pls",
         "/m/a.mp3\r\n[playlist]\r\n",
         {"/m/a.mp3", "[playlist]"}},
        {"empty", "/lists/a.pls", "", {}},
    };
    for (const ReadCase& c : cases) ExpectReads(c);

    // Whatever the player saves loads back the same, byte for byte.
    const Paths saved = {"/home/u/a.mp3",     "/m/\xCF\xE5\xF1\xED\xFF.wav",
                         "/m/[playlist].mp3", "/m/#EXTM3U.mp3",
                         "/m/<tag>.mp3",      "/m/ spaced .wav",
                         "D:\\old\\b.wav"};
    EXPECT_EQ(ParsePlaylist(SerializePlaylist(saved), "/lists/saved.pls").Paths(), saved);
}

TEST(PlaylistReading, PlaylistsHandedOverAreKnownByTheirNames)
{
    for (const char* name : {"/m/a.pls", "/m/a.PLS", "/m/a.m3u", "/m/a.M3U8", "/m/a.xspf", "a.XSPF"})
        EXPECT_TRUE(IsPlaylistFileName(name)) << name;
    // The extension is looked for in the last part of the path, so a folder called a.xspf does not
    // count, and a name that is nothing but ".pls" has no extension.
    for (const char* name : {"/m/a.mp3", "/m/a.wav", "/m/.pls", "/m/pls", "/m/a.pls.mp3", "/m/a.xspf/b.wav", ""})
        EXPECT_FALSE(IsPlaylistFileName(name)) << name;
}

// The Load command: entries left out are told in one box, once the rest is listed.
TEST(PlaylistReading, TheLoadCommandListsWhatItCanAndSaysHowManyItLeftOut)
{
    const test::TempDir tmp("rorizu-reading");
    const std::string list = tmp / "radio.pls";
    {
        std::ofstream out(list, std::ios::binary);
        out << "[playlist]\nFile1=mms://x/a\nFile2=http://radio.example/live\nTitle2=Radio One\nFile3=/m/\xCF.wav\n"
               "File4=rtsp://x/b\nFile5=http://radio.example/other\n";
    }
    Playlist playlist;
    // Already listed before the load, to show that loading replaces the list and does not add to
    // it.
    playlist.Append("old.mp3", "/old.mp3");
    try {
        LoadPlaylistCommand(playlist, list);
        ADD_FAILURE() << "two entries left out without a word";
    } catch (const ESkippedEntries& error) {
        EXPECT_EQ(std::string(error.what()), "2 entries of the playlist \"" + list +
                                                 "\" were left out: only files and web addresses (http, https) can "
                                                 "be played");
    }
    // The playlist is filled although the call threw: the error reports what was left out, not
    // that the load failed. A web address shows its title, or the whole address if it has none,
    // and a file shows its name with its bytes unchanged.
    EXPECT_EQ(playlist.Paths(), (Paths{"http://radio.example/live", "/m/\xCF.wav", "http://radio.example/other"}));
    EXPECT_EQ(playlist.Shown(0), "Radio One");
    EXPECT_EQ(playlist.Shown(1), "\xCF.wav");
    EXPECT_EQ(playlist.Shown(2), "http://radio.example/other");

    // Nothing playable at all: the list is empty, and the box says why.
    {
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        out << "#EXTM3U\nmms://x/a\n";
    }
    // The file itself could be read, so this is the error for skipped entries and not EFOpenError.
    // The three entries listed before are gone all the same.
    EXPECT_THROW(LoadPlaylistCommand(playlist, list), ESkippedEntries);
    EXPECT_EQ(playlist.Count(), 0);
}

// The save dialog's second filter: a name ending in .m3u8 is written as M3U8, which every player
// reads, and which loads back as the same entries.
TEST(PlaylistReading, ANameEndingInM3u8IsSavedAsM3u8AndLoadsBackTheSame)
{
    const test::TempDir tmp("rorizu-m3u8");
    Playlist playlist;
    const Paths paths = {"/m/a.mp3", "/m/\xCF\xE5\xF1\xED\xFF.wav", "/m/[playlist].mp3", "/m/ spaced .wav",
                         "http://radio.example/live"};
    // Each listed as the player lists it: a station's name of its own would be saved with it.
    for (const std::string& path : paths) playlist.Append(ShownName(path), path);
    for (const char* name : {"list.m3u8", "LIST.M3U8"}) {
        SCOPED_TRACE(name);
        const std::string chosen = tmp / name;
        EXPECT_EQ(SavePlaylistCommand(playlist, chosen), chosen) << "no .pls added";
        std::ifstream in(chosen, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Lines end in LF alone, and paths go in as raw bytes, invalid UTF-8 included. No titles
        // are written, since each entry is listed under the name its path gives.
        EXPECT_EQ(bytes, "#EXTM3U\n/m/a.mp3\n/m/\xCF\xE5\xF1\xED\xFF.wav\n/m/[playlist].mp3\n/m/ spaced .wav\n"
                         "http://radio.example/live\n");
        EXPECT_EQ(ReadPlaylist(chosen).Paths(), paths);
    }
    // Any other name is the player's own list, as before.
    EXPECT_EQ(SavePlaylistCommand(playlist, tmp / "list.m3u"), tmp / "list.m3u.pls");
    // An entry M3U would read as a comment or skip is refused, as a line break is.
    for (const char* path : {"#tag.mp3", "  ", "", "/m/a\nb.mp3"}) {
        Playlist odd;
        odd.Append("x", path);
        // The player's own format can hold an empty path as a bare CR LF, but M3U passes over
        // blank lines, so here the entry would be lost on loading.
        EXPECT_THROW(SavePlaylistCommand(odd, tmp / "odd.m3u8"), EFCreateError) << path;
    }
}

// Paths handed over from outside: each playlist among them stands for its entries, in place.
TEST(PlaylistReading, APlaylistHandedOverIsReplacedByItsEntriesInPlace)
{
    const test::TempDir tmp("rorizu-handed");
    // The stream is destroyed when the lambda returns, which closes the file, so its bytes are
    // there for the calls below.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream out(tmp / name, std::ios::binary);
        out << bytes;
        return tmp / name;
    };
    const std::string m3u = write("a.m3u", "#EXTM3U\none.wav\n/m/two.wav\n");
    const std::string pls = write("b.PLS", "[playlist]\nFile2=/m/four.wav\nFile1=mms://x/y\n");
    const std::string xspf = write("c.xspf", "<playlist><trackList><track><location>five.wav</location></track>"
                                             "</trackList></playlist>");
    // A folder whose name looks like a playlist: it must stay in the result as itself and raise no
    // problem.
    const std::string folderNamedLikeOne = tmp / "album.m3u";
    std::filesystem::create_directory(folderNamedLikeOne);

    std::vector<std::exception_ptr> problems;
    // Problems are collected and not thrown, so one bad list does not stop the rest: gone.pls adds
    // no path, and c.xspf after it still gives five.wav.
    const Paths expanded = ExpandHandedPlaylists(
        {"/m/zero.wav", m3u, "/m/three.wav", pls, tmp / "gone.pls", xspf, folderNamedLikeOne}, problems);
    EXPECT_EQ(expanded, (Paths{"/m/zero.wav", tmp / "one.wav", "/m/two.wav", "/m/three.wav", "/m/four.wav",
                               tmp / "five.wav", folderNamedLikeOne}));
    // Fatal on purpose, since the lines below index the vector. Problems follow the order of the
    // paths: the mms entry of b.PLS first, then gone.pls.
    ASSERT_EQ(problems.size(), 2u) << "one entry left out, one playlist missing";
    EXPECT_THROW(std::rethrow_exception(problems[0]), ESkippedEntries);
    EXPECT_THROW(std::rethrow_exception(problems[1]), EFOpenError);
}

}  // namespace
}  // namespace rorizu
