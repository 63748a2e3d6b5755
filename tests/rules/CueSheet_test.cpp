/*
 * Checks the CUE sheet code from bytes to playlist. AlbumSheet builds a three-track sheet as text,
 * which the first tests hand straight to ParseCueSheet along with a folder for its FILE lines to
 * resolve in; the later ones write it to disk or embed it in a hand-built FLAC. From there the
 * tests go through the entry paths that stand for single tracks, and then through the load, drop
 * and save commands on a player with a fake device. Files named by a sheet have to exist before it
 * is parsed, since a missing one changes the result, so each test creates them first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "TestKit.h"
#include "platform/CueSheet.h"
#include "playback/PlaylistCommands.h"

namespace rorizu {
namespace {

using test::ReadText;
using test::WriteText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A sheet of three tracks in one file, the second with a pregap, titled in Russian.
std::string AlbumSheet(const std::string& file, const std::string& secondPerformer = {})
{
    // The name goes in between quotes as it stands, so callers can pass backslashes, drive letters
    // or climbing paths and have the parser see exactly those.
    std::string s = "PERFORMER \"Группа\"\r\nTITLE \"Альбом\"\r\nFILE \"" + file + "\" WAVE\r\n";
    s += "  TRACK 01 AUDIO\r\n    TITLE \"Первый\"\r\n    INDEX 01 00:00:00\r\n";
    s += "  TRACK 02 AUDIO\r\n    TITLE \"Второй\"\r\n";
    if (!secondPerformer.empty()) s += "    PERFORMER \"" + secondPerformer + "\"\r\n";
    // The last field of an index counts frames, 75 to the second: 00:02:38 is 2 s + 38/75 s =
    // 2506.67 ms, expected as 2507 once rounded, and 00:05:45 below is exactly 5600 ms.
    s += "    INDEX 00 00:02:00\r\n    INDEX 01 00:02:38\r\n";
    s += "  TRACK 03 AUDIO\r\n    TITLE \"Третий\"\r\n    INDEX 01 00:05:45\r\n";
    return s;
}

// Gives the sheet in the single-byte Cyrillic code page. The text must contain only characters
// that page has, because the result of the conversion is not checked here.
std::string ToCp1251(const std::string& utf8)
{
    iconv_t cd = ::iconv_open("CP1251", "UTF-8");
    // The UTF-8 length is always room enough, as each character becomes one byte; Cyrillic letters
    // take two in UTF-8, so the string is cut afterwards by what iconv left unused.
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    ::iconv(cd, &in, &inLeft, &o, &outLeft);
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Each test gets a temporary folder of its own. dir_ must stay declared before folder_, whose
// initialiser reads it.
class CueSheetTest : public ::testing::Test {
protected:
    test::TempDir dir_{"rorizu-cue"};
    std::string folder_ = dir_.path().string();
    // One byte of content will do: the parsing tests need the named file to exist, not to hold
    // audio.
    void Touch(const std::string& name) const { WriteText(dir_ / name, "x"); }
    std::string WriteSheet(const std::string& name, const std::string& bytes) const
    {
        WriteText(dir_ / name, bytes);
        return dir_ / name;
    }
};

TEST_F(CueSheetTest, TracksAreRangesFromTheirIndexToTheNextTracksAndTheirTitlesReadInTheSheetsEncoding)
{
    Touch("album.flac");
    const std::string utf8 = AlbumSheet("album.flac");
    // The same sheet in three encodings must give identical results, so the expectations below are
    // written once, in UTF-8.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"Windows-1251", ToCp1251(utf8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CueSheet sheet = ParseCueSheet(c.bytes, folder_);
        EXPECT_EQ(sheet.title, "Альбом");
        EXPECT_EQ(sheet.performer, "Группа");
        // An assertion that ends the test, because the references below index three tracks and
        // would be out of range with fewer.
        ASSERT_EQ(sheet.tracks.size(), 3u);
        const CueTrack& one = sheet.tracks[0];
        const CueTrack& two = sheet.tracks[1];
        const CueTrack& three = sheet.tracks[2];
        EXPECT_EQ(one.title, "Первый");
        EXPECT_EQ(three.title, "Третий");
        EXPECT_EQ(one.file, folder_ + "/album.flac");
        EXPECT_EQ(one.startMs, 0);
        // The pregap of track 2 (INDEX 00 at 2 s) is track 1's: it ends at track 2's INDEX 01.
        EXPECT_EQ(one.endMs, 2507);
        EXPECT_EQ(two.startMs, 2507);
        EXPECT_EQ(two.endMs, 5600);
        EXPECT_EQ(three.startMs, 5600);
        EXPECT_FALSE(three.endMs) << "the last track of a file runs to the file's end";
        EXPECT_EQ(one.performer, "") << "the disc's performer is no track's own";
    }
}

TEST_F(CueSheetTest, EveryWindows1251ByteReadsAsTheCodePageSays)
{
    // iconv's table is the reference; the one byte it leaves undefined (0x98) is left out.
    std::string all;
    // The counter is an int because an unsigned char could never exceed 0xFF, and the loop would
    // not end.
    for (int b = 0x80; b <= 0xFF; ++b)
        if (b != 0x98) all += static_cast<char>(b);
    iconv_t cd = ::iconv_open("UTF-8", "CP1251");
    // Four bytes for each input byte is more than any character needs in UTF-8, so the conversion
    // cannot run out of room; the unused tail is cut off below.
    std::string expected(all.size() * 4, '\0');
    char* in = all.data();
    std::size_t inLeft = all.size();
    char* out = expected.data();
    std::size_t outLeft = expected.size();
    ASSERT_NE(::iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
    ::iconv_close(cd);
    expected.resize(expected.size() - outLeft);

    Touch("a.flac");
    // The title starts with 0x80, which cannot begin a UTF-8 character, so the sheet as a whole is
    // not valid UTF-8 and has to be read by the code page.
    const std::string sheet = "FILE \"a.flac\" WAVE\n TRACK 01 AUDIO\n  TITLE \"" + all + "\"\n  INDEX 01 00:00:00\n";
    EXPECT_EQ(ParseCueSheet(sheet, folder_).tracks.at(0).title, expected);
}

TEST_F(CueSheetTest, AFileNameMissingIsFoundByItsBaseNameWithAnAudioExtensionInAnyCase)
{
    // In the first case both files exist, so the exact name must win over a compressed copy. The
    // album.txt beside album.ape shows that a matching base name without an audio extension is not
    // enough.
    const struct {
        const char* what;
        std::vector<std::string> present;
        std::string named;
        std::string found;
    } cases[] = {
        {"as named", {"Album.wav", "Album.flac"}, "Album.wav", "Album.wav"},
        {"a WAV compressed to FLAC", {"album.flac"}, "album.wav", "album.flac"},
        {"to WavPack, in another case", {"ALBUM.WV"}, "album.wav", "ALBUM.WV"},
        {"to Monkey's Audio", {"album.ape", "album.txt"}, "album.wav", "album.ape"},
        {"FLAC before APE", {"album.ape", "album.flac"}, "album.wav", "album.flac"},
        {"in a subfolder, written on Windows", {"cd1/album.flac"}, "cd1\\album.wav", "cd1/album.flac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, hiding nothing but the fixture's: files left by an earlier
        // case could otherwise satisfy a later search.
        test::TempDir dir("rorizu-cue");
        ::mkdir((dir / "cd1").c_str(), 0755);
        for (const auto& name : c.present) WriteText(dir / name, "x");
        const CueSheet sheet = ParseCueSheet(AlbumSheet(c.named), dir.path().string());
        EXPECT_EQ(sheet.tracks.at(0).file, dir / c.found);
    }
}

TEST_F(CueSheetTest, SheetsThatCannotBePlayedAreRefusedWithWhatIsWrong)
{
    Touch("album.flac");
    ::mkfifo((dir_ / "fifo.flac").c_str(), 0600);
    ::symlink("/dev/zero", (dir_ / "zero.flac").c_str());
    std::string many = "FILE \"album.flac\" WAVE\n";
    // All the tracks share number 01 and start at zero, yet the expected message is the one about
    // the limit of 99.
    for (int i = 1; i <= 100000; ++i) many += "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // The NUL case gives its length explicitly: 22 characters of text and the NUL make 23. Built
    // from the literal alone, the string would stop before the NUL and the case would test
    // something else.
    const struct {
        const char* what;
        std::string sheet;
        const char* says;
    } cases[] = {
        {"no sheet at all", "This is a playlist note, not a song.\n", "not a CUE sheet"},
        {"an empty file", "", "not a CUE sheet"},
        {"a NUL in the text", std::string("FILE \"album.flac\" WAVE\0", 23), "not a CUE sheet"},
        {"indexes out of order",
         "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:02:00\n",
         "starts before track 1"},
        {"a track without INDEX 01", "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "no INDEX 01"},
        {"a FILE that climbs out", AlbumSheet("../album.flac"), "outside the sheet's folder"},
        {"a FILE deeper that climbs out", AlbumSheet("cd1/../../album.flac"), "outside the sheet's folder"},
        {"an absolute FILE", AlbumSheet("/etc/passwd"), "outside the sheet's folder"},
        {"a drive letter", AlbumSheet("C:\\Music\\album.flac"), "outside the sheet's folder"},
        {"a FIFO", AlbumSheet("fifo.flac"), "not a regular file"},
        {"a link to a device", AlbumSheet("zero.flac"), "not a regular file"},
        {"every file missing", AlbumSheet("gone.wav"), "\"gone.wav\" is missing"},
        {"100 000 tracks", many, "more than 99 tracks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseCueSheet(c.sheet, folder_);
            // Reached only when the parser did not throw. An exception of another type is not
            // caught here, and fails the test through the framework.
            ADD_FAILURE() << "taken";
        } catch (const ECueSheetError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.says));
        }
    }
}

TEST_F(CueSheetTest, TracksOfAMissingFileAreLeftOutAndTheOthersKept)
{
    Touch("b.flac");
    const std::string sheet = "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                              "FILE \"b.flac\" WAVE\nTRACK 02 AUDIO\nTITLE \"B\"\nINDEX 01 00:00:00\n";
    const CueSheet parsed = ParseCueSheet(sheet, folder_);
    ASSERT_EQ(parsed.tracks.size(), 1u);
    // The surviving track keeps the number the sheet gave it, 2, and is not renumbered to its
    // place in the list.
    EXPECT_EQ(parsed.tracks[0].number, 2);
    EXPECT_EQ(parsed.tracks[0].title, "B");
    EXPECT_FALSE(parsed.tracks[0].endMs) << "the next file is no part of this one";
}

TEST_F(CueSheetTest, ATracksEntryIsNoFilesPathAndNamesItsSheetAndNumber)
{
    Touch("album.flac");
    const std::string sheet = WriteSheet("album.cue", AlbumSheet("album.flac"));
    EXPECT_EQ(CueTrackPath(sheet, 3), sheet + "/03");
    const auto ref = ParseCueTrackPath(sheet + "/03");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->sheetPath, sheet);
    EXPECT_EQ(ref->number, 3);
    // Plain paths stay plain: a real folder named like a sheet, a number that is no number.
    ::mkdir((dir_ / "folder.cue").c_str(), 0755);
    // Each of these differs from a track's entry in one way: a folder in place of the sheet, a
    // non-digit, one digit where two are written, no number, no sheet.
    for (const std::string& plain : {dir_ / "folder.cue/03", sheet + "/x3", sheet + "/3", sheet, std::string("03")})
        EXPECT_FALSE(ParseCueTrackPath(plain)) << plain;
}

// What the user meets: a sheet loaded as a playlist, or handed over as a file, lists its tracks.
TEST_F(CueSheetTest, LoadAndADropListTheSheetsTracksUnderTheirNumbersAndTitles)
{
    Touch("album.flac");
    // Track 2 gets a performer of its own here, which is why it alone is shown as performer and
    // title below; the disc's performer is not shown.
    const std::string sheet = WriteSheet("album.cue", ToCp1251(AlbumSheet("album.flac", "Солист")));
    const std::vector<std::string> tracks = {sheet + "/01", sheet + "/02", sheet + "/03"};
    {
        test::PlayerFixture f;
        LoadPlaylistCommand(f.playlist, sheet);
        EXPECT_EQ(f.playlist.Paths(), tracks);
        EXPECT_THAT(test::ShownNames(f.playlist), ElementsAre("01. Первый", "02. Солист - Второй", "03. Третий"));
    }
    {
        test::PlayerFixture f;
        // The fake device is given the entries' paths, not the FLAC's, since the entry path is
        // what the player opens.
        for (const auto& t : tracks) f.device.AddMedium(t, {1000, 0, 0});
        DropFilesCommand(f.player, {sheet});
        EXPECT_EQ(f.playlist.Paths(), tracks);
        EXPECT_EQ(f.device.FileName(), tracks[0]) << "the first track plays";
        EXPECT_EQ(f.window.caption, "01. Первый");
        EXPECT_EQ(f.state.CurrentTrackTitle, "01. Первый - Rorizu Player");
    }
}

TEST_F(CueSheetTest, ASavedListOfTracksLoadsBackAsTheSameTracks)
{
    Touch("album.flac");
    Touch("plain.wav");
    const std::string sheet = WriteSheet("album.cue", AlbumSheet("album.flac"));
    test::PlayerFixture f;
    LoadPlaylistCommand(f.playlist, sheet);
    f.playlist.Append("plain.wav", dir_ / "plain.wav");
    // The returned path is used from here on, so the test does not depend on what the command
    // makes of a name without an extension.
    const std::string saved = SavePlaylistCommand(f.playlist, dir_ / "list");
    // Every line is a path, as in any playlist this player writes.
    EXPECT_EQ(ReadText(saved),
              sheet + "/01\r\n" + sheet + "/02\r\n" + sheet + "/03\r\n" + (dir_ / "plain.wav") + "\r\n");
    test::PlayerFixture g;
    LoadPlaylistCommand(g.playlist, saved);
    EXPECT_EQ(g.playlist.Paths(), f.playlist.Paths());
    EXPECT_THAT(test::ShownNames(g.playlist), ElementsAre("01. Первый", "02. Второй", "03. Третий", "plain.wav"));

    // For other players, which read a sheet but know no entry for one of its tracks: the sheet once
    // for each run of its tracks.
    f.playlist.Append("03. Третий", sheet + "/03");
    // The .m3u8 name selects this form. The entries 01, 02, 03, plain.wav, 03 make two runs of the
    // sheet's tracks, so the sheet is written before plain.wav and again after it.
    const std::string forOthers = SavePlaylistCommand(f.playlist, dir_ / "list.m3u8");
    EXPECT_EQ(ReadText(forOthers), "#EXTM3U\n" + sheet + "\n" + (dir_ / "plain.wav") + "\n" + sheet + "\n");
}

// A FLAC's own sheet, in the CUESHEET comment rippers write.
std::string FlacWithComment(const std::string& comment)
{
    std::string flac = "fLaC";
    // Four header bytes: block type 0 without the last-block flag, then the length 34 in three
    // bytes. The braces matter, as they make a string of these chars, NULs included.
    flac += std::string{'\0', 0, 0, 34} + std::string(34, '\0');  // STREAMINFO, its content not read
    std::string block;
    // Lengths inside a Vorbis comment are little-endian, unlike the big-endian block length
    // written further down.
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) block += static_cast<char>(v >> (8 * i));
    };
    // Each length must match the text after it: 6 for "vendor", 9 for "TITLE=Own". The 2 between
    // them is the number of comments.
    le32(6);
    block += "vendor";
    le32(2);
    le32(9);
    block += "TITLE=Own";
    le32(static_cast<std::uint32_t>(comment.size()));
    block += comment;
    flac += static_cast<char>(0x84);  // the last block, a Vorbis comment
    // The block's length in three bytes, highest first, each cast keeping the low eight bits: 300
    // would be written as 0, 1, 44. It can only be written once the block is complete.
    flac += static_cast<char>(block.size() >> 16);
    flac += static_cast<char>(block.size() >> 8);
    flac += static_cast<char>(block.size());
    return flac + block;
}

TEST_F(CueSheetTest, AFlacHandedOverAloneWithASheetOfItsOwnListsItsTracks)
{
    const std::string flac = dir_ / "rip.flac";
    // The sheet names a file that does not exist, so the tracks can only come out if the FILE line
    // is passed over in favour of the FLAC itself.
    WriteText(flac, FlacWithComment("CUESHEET=" + AlbumSheet("whatever.wav")));
    EXPECT_TRUE(HasEmbeddedCueSheet(flac));
    const CueSheet sheet = ReadCueSheet(flac);
    ASSERT_EQ(sheet.tracks.size(), 3u);
    EXPECT_EQ(sheet.tracks[1].file, flac) << "the tracks are the FLAC's own";
    EXPECT_EQ(sheet.tracks[1].startMs, 2507);

    test::PlayerFixture f;
    for (int i = 1; i <= 3; ++i) f.device.AddMedium(CueTrackPath(flac, i), {1000, 0, 0});
    DropFilesCommand(f.player, {flac});
    EXPECT_THAT(test::ShownNames(f.playlist), ElementsAre("01. Первый", "02. Второй", "03. Третий"));

    const std::string plain = dir_ / "plain.flac";
    // The counterpart: a FLAC with comments but no sheet among them is listed as one ordinary file
    // under its own name.
    WriteText(plain, FlacWithComment("COMMENT=no sheet"));
    EXPECT_FALSE(HasEmbeddedCueSheet(plain));
    test::PlayerFixture g;
    g.device.AddMedium(plain, {1000, 0, 0});
    DropFilesCommand(g.player, {plain});
    EXPECT_THAT(test::ShownNames(g.playlist), ElementsAre("plain.flac"));
}

}  // namespace
}  // namespace rorizu
