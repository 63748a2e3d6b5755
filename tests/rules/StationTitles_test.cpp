#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "TestKit.h"
#include "playback/HandedPlaylists.h"
#include "playback/PlaybackTick.h"
#include "playback/PlaylistCommands.h"
#include "playlist/PlaylistFile.h"

// The title a playlist gives a station, carried from the playlist handed over through the drop's
// rules into the list, the caption and a saved M3U8; files keep their own names.

namespace rorizu {
namespace {

using Paths = std::vector<std::string>;

constexpr const char* kTitled = "http://radio.example:8000/live.mp3";
constexpr const char* kUntitled = "http://other.example/stream?sid=1";

// A handed-over PLS with a titled station, a titled local file and an untitled station.
std::string WriteHandedPls(const test::TempDir& tmp)
{
    const std::string list = tmp.path().string() + "/radio.pls";
    test::WriteText(list, std::string("[playlist]\nFile1=") + kTitled + "\nTitle1=Радио Один\nFile2=song.mp3\n" +
                              "Title2=Not a file's name\nFile3=" + kUntitled + "\nNumberOfEntries=3\n");
    return list;
}

TEST(StationTitles, AHandedPlaylistsTitlesNameItsStationsThroughTheDrop)
{
    const test::TempDir tmp("rorizu-station-titles");
    const std::string song = tmp.path().string() + "/song.mp3";
    std::vector<std::exception_ptr> problems;
    StationTitles titles;
    const Paths paths = ExpandHandedPlaylists({WriteHandedPls(tmp)}, problems, &titles);
    ASSERT_TRUE(problems.empty());
    ASSERT_EQ(paths, (Paths{kTitled, song, kUntitled}));
    EXPECT_EQ(titles.Of(kTitled), "Радио Один");
    EXPECT_EQ(titles.Of(song), "") << "a file is shown by its own name";

    struct Case {
        const char* name;
        void (*drop)(Player& p, const Paths& paths, const StationTitles& titles);
    };
    const Case cases[] = {
        {"one drop", [](Player& p, const Paths& d, const StationTitles& t) { DropFilesCommand(p, d, t); }},
        {"drops in turn", [](Player& p, const Paths& d, const StationTitles& t) { DropFilesInTurnCommand(p, {d}, t); }},
        {"the rest of a walked drop",
         [](Player& p, const Paths& d, const StationTitles& t) {
             DropFilesCommand(p, {d[0]}, t);
             AppendDroppedFiles(p.playlist, {d[1], d[2]}, t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PlayerFixture f;
        for (const std::string& path : paths) f.device.AddMedium(path, {0});
        c.drop(f.player, paths, titles);
        EXPECT_EQ(test::ShownNames(f.playlist), (Paths{"Радио Один", "song.mp3", "other.example/stream"}));
        EXPECT_EQ(f.window.caption, "Радио Один");
        EXPECT_EQ(f.state.CurrentTrackTitle, "Радио Один - Rorizu Player");

        // The list's name goes with the station to the next load: the advance, and back.
        AdvanceToNextEntry(f.player);
        EXPECT_EQ(f.window.caption, "song.mp3");
        AdvanceToNextEntry(f.player);
        EXPECT_EQ(f.window.caption, "other.example/stream");
        EXPECT_EQ(f.state.CurrentStationTitle, "") << "its server's name may name it while it plays";
        AdvanceToNextEntry(f.player);
        EXPECT_EQ(f.window.caption, "Радио Один");
    }
}

// The M3U8 save names a titled station on an #EXTINF line, which the load reads back; the player's
// own list stays one path a line, as every version reads it.
TEST(StationTitles, AnM3u8KeepsAStationsTitleAndThePlayersOwnListKeepsOnlyPaths)
{
    const test::TempDir tmp("rorizu-station-titles");
    const std::string song = tmp.path().string() + "/song.mp3";
    Playlist playlist;
    std::vector<std::exception_ptr> problems;
    StationTitles titles;
    AppendDroppedFiles(playlist, ExpandHandedPlaylists({WriteHandedPls(tmp)}, problems, &titles), titles);
    // An XSPF title may hold a line break, which would end the #EXTINF line early.
    playlist.Append("Два\nряда", "http://radio.example/two");

    const std::string m3u8 = SavePlaylistCommand(playlist, tmp.path().string() + "/saved.m3u8");
    EXPECT_EQ(test::ReadText(m3u8), std::string("#EXTM3U\n#EXTINF:-1,Радио Один\n") + kTitled + "\n" + song + "\n" +
                                        kUntitled + "\n#EXTINF:-1,Два ряда\nhttp://radio.example/two\n");
    Playlist loaded;
    LoadPlaylistCommand(loaded, m3u8);
    EXPECT_EQ(loaded.Paths(), playlist.Paths());
    EXPECT_EQ(test::ShownNames(loaded), (Paths{"Радио Один", "song.mp3", kUntitled, "Два ряда"}));

    const std::string own = SavePlaylistCommand(playlist, tmp.path().string() + "/saved");
    EXPECT_EQ(test::ReadText(own),
              std::string(kTitled) + "\r\n" + song + "\r\n" + kUntitled + "\r\nhttp://radio.example/two\r\n");
    EXPECT_EQ(LoadPlaylistFile(own), playlist.Paths());
}

}  // namespace
}  // namespace rorizu
