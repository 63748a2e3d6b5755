#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "TestKit.h"
#include "playback/PlaylistCommands.h"
#include "playlist/PlaylistFile.h"

namespace rorizu {
namespace {

namespace fs = std::filesystem;
using test::PlayerFixture;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

using test::ShownNames;

// Each test gets a folder of its own, removed afterwards.
class PlaylistCommandsTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps "\r\n" as two bytes on every platform; the stream closes on return, so
        // the bytes are on file before a load begins.
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened also reads as an empty string, so a test expecting "" has
        // to check separately that the file exists.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // `n` entries "/m/e0.mp3" .. with the entry `current` current.
    static void Entries(PlayerFixture& f, int n, int current)
    {
        for (int i = 0; i < n; ++i) f.AddEntry("/m/e" + std::to_string(i) + ".mp3", 1000);
        // Selecting comes after adding, since an index past the end raises an error; -1 selects
        // none.
        f.playlist.SetItemIndex(current);
    }

    // Must stay declared before dir_, which is initialised from it.
    test::TempDir tmp_{"rorizu-commands"};
    std::string dir_ = tmp_.path().string();
};

// The last line is terminated too, and that terminator must not produce a fourth entry.
constexpr const char* kThreeLines = "C:\\Music\\a.mp3\r\n/home/u/b.wav\r\nD:song.wav\r\n";

TEST_F(PlaylistCommandsTest, LoadReplacesBothListsAndRebuildsTheShownNames)
{
    const struct {
        const char* name;
        int entriesBefore;
        int currentBefore;
        // A load keeps the index, not the entry, as long as it fits the three new lines: 2 stays
        // 2, but 4 becomes -1.
        int currentAfter;
    } cases[] = {
        {"over a longer list, current inside", 5, 1, 1},
        {"over a longer list, current the last kept", 5, 2, 2},
        {"over a longer list, current removed", 5, 4, -1},
        {"over a shorter list", 1, 0, 0},
        {"over an empty list", 0, -1, -1},
        {"over a list with none current", 5, -1, -1},
    };
    Write("three.pls", kThreeLines);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        Entries(f, c.entriesBefore, c.currentBefore);
        LoadPlaylistCommand(f.playlist, Path("three.pls"));
        EXPECT_THAT(f.playlist.Paths(), ElementsAre("C:\\Music\\a.mp3", "/home/u/b.wav", "D:song.wav"));
        EXPECT_THAT(ShownNames(f.playlist), ElementsAre("a.mp3", "b.wav", "song.wav"));
        EXPECT_EQ(f.playlist.ItemIndex(), c.currentAfter);
    }
}

TEST_F(PlaylistCommandsTest, ShownNamesFollowTheFileNameRules)
{
    // The shown name starts after the last slash or backslash, or after a drive colon.
    // "D:song.wav" loses its first two characters, while the colon in "01: Intro.mp3" belongs to
    // the name. A path ending in a separator shows as an empty name.
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"C:\\Music\\a.mp3", "a.mp3"},
        {"D:song.wav", "song.wav"},
        {"song.wav", "song.wav"},
        {"C:\\Music\\", ""},
        {"/home/u/01: Intro.mp3", "01: Intro.mp3"},
        {"", ""},
        {"relative/dir\\x.ogg", "x.ogg"},
    };
    std::string bytes;
    // The empty path becomes a bare "\r\n", which has to count as an entry or the later indexes
    // would shift.
    for (const auto& c : cases) bytes += std::string(c.path) + "\r\n";
    Write("names.pls", bytes);
    PlayerFixture f;
    LoadPlaylistCommand(f.playlist, Path("names.pls"));
    // Stops the test on a wrong count, because the loop indexes `cases` by the playlist's own
    // count.
    ASSERT_EQ(f.playlist.Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < f.playlist.Count(); ++i) {
        EXPECT_EQ(f.playlist.Path(i), cases[i].path);
        EXPECT_EQ(f.playlist.Shown(i), cases[i].shown) << cases[i].path;
    }
}

TEST_F(PlaylistCommandsTest, LoadAnEmptyFileEmptiesBothLists)
{
    Write("empty.pls", "");
    PlayerFixture f;
    Entries(f, 3, 0);
    LoadPlaylistCommand(f.playlist, Path("empty.pls"));
    EXPECT_EQ(f.playlist.Count(), 0);
    EXPECT_TRUE(f.playlist.Paths().empty());
    EXPECT_EQ(f.playlist.ItemIndex(), -1);
}

TEST_F(PlaylistCommandsTest, AFailedLoadLeavesBothListsAsTheyWere)
{
    // A folder exists under a playlist name, yet loading it must raise the open error and not pass
    // for an empty list.
    fs::create_directory(Path("a folder.pls"));
    for (const std::string& target : {Path("missing.pls"), Path("a folder.pls"), Path("no/such/dir.pls")}) {
        SCOPED_TRACE(target);
        PlayerFixture f;
        Entries(f, 4, 2);
        try {
            LoadPlaylistCommand(f.playlist, target);
            ADD_FAILURE() << "no error raised";
        } catch (const EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
        // Checked after the catch: the error has to arise before the first change to the list.
        EXPECT_THAT(ShownNames(f.playlist), ElementsAre("e0.mp3", "e1.mp3", "e2.mp3", "e3.mp3"));
        EXPECT_THAT(f.playlist.Paths(), ElementsAre("/m/e0.mp3", "/m/e1.mp3", "/m/e2.mp3", "/m/e3.mp3"));
        EXPECT_EQ(f.playlist.ItemIndex(), 2);
    }
}

TEST_F(PlaylistCommandsTest, SaveWritesTheChosenNameWithPlsAppendedUnlessItEndsSo)
{
    // The suffix counts only in lower case and at the very end, so "party.PLS" gains a second one;
    // a name that is nothing but ".pls" already has it.
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"party", "party.pls"},
        {"party.pls", "party.pls"},
        {"party.PLS", "party.PLS.pls"},
        {"party.pls.txt", "party.pls.txt.pls"},
        {".pls", ".pls"},
        {"pls", "pls.pls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        PlayerFixture f;
        Entries(f, 2, 1);
        const std::string written = SavePlaylistCommand(f.playlist, Path(c.chosen));
        EXPECT_EQ(written, Path(c.written));
        EXPECT_EQ(Read(written), "/m/e0.mp3\r\n/m/e1.mp3\r\n");
        if (std::string(c.chosen) != c.written) {
            EXPECT_FALSE(fs::exists(Path(c.chosen)));
        }
        // The first two cases write the same file; removing it keeps a leftover from satisfying
        // the next case.
        fs::remove(written);
    }
}

TEST_F(PlaylistCommandsTest, SavedListLoadsBackIntoTheSamePaths)
{
    const Names paths = {"/m/\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3",
                         "C:\\Music\\a.mp3",
                         "rel/b.wav",
                         "",
                         "/m/odd \xFF\x01 bytes.ogg",
                         "/m/01: Intro.mp3"};
    PlayerFixture f;
    // The file holds paths alone, so this shown name is lost and the load derives a new one from
    // each path.
    for (const auto& path : paths) f.playlist.Append("ignored", path);
    const std::string written = SavePlaylistCommand(f.playlist, Path("round"));

    PlayerFixture g;
    // Index 8 lies outside the six loaded entries, hence no current entry afterwards.
    Entries(g, 9, 8);
    LoadPlaylistCommand(g.playlist, written);
    EXPECT_THAT(g.playlist.Paths(), ElementsAreArray(paths));
    EXPECT_THAT(ShownNames(g.playlist), ElementsAre("\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3", "a.mp3", "b.wav",
                                                    "", "odd \xFF\x01 bytes.ogg", "01: Intro.mp3"));
    EXPECT_EQ(g.playlist.ItemIndex(), -1);
}

TEST_F(PlaylistCommandsTest, SaveOfAnEmptyListWritesAnEmptyFile)
{
    PlayerFixture f;
    // Old content makes the test prove that saving an empty list truncates the file.
    Write("old.pls", "/m/old.mp3\r\n");
    EXPECT_EQ(SavePlaylistCommand(f.playlist, Path("old.pls")), Path("old.pls"));
    EXPECT_TRUE(fs::exists(Path("old.pls")));
    EXPECT_EQ(Read(Path("old.pls")), "");
}

TEST_F(PlaylistCommandsTest, SavingAndLoadingNeverTouchPlayback)
{
    PlayerFixture f;
    Entries(f, 3, 1);
    PlayCurrentEntry(f.player);
    f.device.Advance(300);
    f.store.SetPosition(300);
    // Drops the calls made by starting playback, so that the list shows just what saving and
    // loading cause.
    f.device.calls.clear();
    const std::string caption = f.window.caption;
    Write("other.pls", kThreeLines);

    SavePlaylistCommand(f.playlist, Path("saved"));
    LoadPlaylistCommand(f.playlist, Path("other.pls"));
    EXPECT_THROW(LoadPlaylistCommand(f.playlist, Path("missing.pls")), EFOpenError);
    EXPECT_THAT(f.device.calls, IsEmpty());
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    EXPECT_EQ(f.device.FileName(), "/m/e1.mp3");
    EXPECT_EQ(f.state.CurrentTrackPath, "/m/e1.mp3");
    EXPECT_EQ(f.store.Position(), 300);
    EXPECT_EQ(f.store.Max(), 1000);
    EXPECT_EQ(f.window.caption, caption);
    // Index 1 now names "/home/u/b.wav", while the device goes on with "/m/e1.mp3".
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
}

}  // namespace
}  // namespace rorizu
