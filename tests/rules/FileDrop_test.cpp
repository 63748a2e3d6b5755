/*
 * Drops lists of paths on a player built over a test device that records its calls, then checks
 * the playlist, the device, the position store and the window against each other. DropFilesCommand
 * opens the first file before it lists anything, so a failure there leaves the list as it was; the
 * later files are listed unopened. AppendDroppedFiles takes only the playlist, which is why it can
 * add the rest of a drop without disturbing what plays. Media must be registered with the device
 * before a drop that is meant to open them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "playback/PlaylistCommands.h"

namespace rorizu {
namespace {

using test::PlayerFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Paths = std::vector<std::string>;

void FiveEntries(PlayerFixture& f)
{
    // Gives /m/a.mp3 of 1000 ms up to /m/e.mp3 of 5000 ms, so the first file dropped afterwards
    // lands at index 5.
    for (int i = 0; i < 5; ++i) f.AddEntry(std::string("/m/") + char('a' + i) + ".mp3", 1000 * (i + 1));
}

TEST(FileDrop, ThreeFilesOnAnEmptyPlaylistPlayTheFirstFromItsStart)
{
    PlayerFixture f;
    f.device.AddMedium("/drop/one.mp3", {7000});
    f.device.AddMedium("/drop/two.wav", {8000});
    f.device.AddMedium("/drop/three.ogg", {9000});
    // A leftover position, so that the 0 expected below shows that the drop reset the store and
    // not that it was 0 all along.
    f.store.SetPosition(5);

    DropFilesCommand(f.player, {"/drop/one.mp3", "/drop/two.wav", "/drop/three.ogg"});
    EXPECT_THAT(f.playlist.Paths(), ElementsAre("/drop/one.mp3", "/drop/two.wav", "/drop/three.ogg"));
    EXPECT_EQ(f.playlist.Shown(0), "one.mp3");
    EXPECT_EQ(f.playlist.Shown(1), "two.wav");
    EXPECT_EQ(f.playlist.Shown(2), "three.ogg");
    EXPECT_EQ(f.playlist.ItemIndex(), 0);
    EXPECT_EQ(f.device.FileName(), "/drop/one.mp3");
    EXPECT_EQ(f.window.caption, "one.mp3");
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    EXPECT_EQ(f.device.Position(), 0);
    EXPECT_EQ(f.store.Max(), 7000);
    EXPECT_EQ(f.store.Position(), 0);
    // Only the first file is opened, and the drop plays it as the open left it, without a seek.
    EXPECT_THAT(f.device.calls, ElementsAre("Close", "Open", "Play"));
}

// A drop that comes in parts (a folder walked while the drop plays): the first part is a drop,
// the later ones are appended after it and change nothing else, also when the user chose another
// entry or stopped meanwhile.
TEST(FileDrop, ADropInPartsPlaysItsFirstAndAppendsTheRest)
{
    for (const bool userActed : {false, true}) {
        SCOPED_TRACE(userActed);
        PlayerFixture f;
        FiveEntries(f);
        f.device.AddMedium("/drop/1.mp3", {7000});
        DropFilesCommand(f.player, {"/drop/1.mp3", "/drop/2.mp3"});
        ASSERT_EQ(f.playlist.ItemIndex(), 5);
        // Moves the choice and the device away from the dropped file, so an append that selected
        // or played anything would show against these values.
        if (userActed) {
            f.playlist.SetItemIndex(2);
            f.device.Stop();
        }
        // Copies taken after the first part has played; whatever differs from them below was
        // caused by the append alone.
        const std::vector<std::string> callsBefore = f.device.calls;
        const auto storeBefore = std::pair(f.store.Position(), f.store.Max());

        AppendDroppedFiles(f.playlist, {"/drop/sub/3.mp3", "/drop/4 \\ back.wav"});
        EXPECT_THAT(f.playlist.Paths(),
                    ElementsAre("/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3", "/m/e.mp3", "/drop/1.mp3",
                                "/drop/2.mp3", "/drop/sub/3.mp3", "/drop/4 \\ back.wav"));
        EXPECT_EQ(f.playlist.Shown(7), "3.mp3");
        // The shown name starts after the last slash or backslash, so the backslash inside this
        // file name cuts it, while the path in the list stays whole.
        EXPECT_EQ(f.playlist.Shown(8), " back.wav") << "shown as the drop shows it";
        EXPECT_EQ(f.playlist.ItemIndex(), userActed ? 2 : 5);
        EXPECT_EQ(f.device.calls, callsBefore) << "nothing more is opened or played";
        EXPECT_EQ(f.device.Mode(), userActed ? MediaMode::Stopped : MediaMode::Playing);
        EXPECT_EQ(std::pair(f.store.Position(), f.store.Max()), storeBefore);
        EXPECT_EQ(f.device.FileName(), "/drop/1.mp3");
    }
}

TEST(FileDrop, TwoFilesOnAPlaylistOfFiveReplaceWhatWasPlaying)
{
    // Nothing loaded yet, then the first and the last entry playing: in each case the new entries
    // go to the end and the first of them, index 5, takes over.
    for (const int playing : {-1, 0, 4}) {
        SCOPED_TRACE(playing);
        PlayerFixture f;
        FiveEntries(f);
        if (playing >= 0) {
            f.playlist.SetItemIndex(playing);
            PlayCurrentEntry(f.player);
            f.device.Advance(500);
            // No tick runs here to copy the device's position, so the store is set by hand; both
            // must be back at 0 after the drop.
            f.store.SetPosition(500);
        }
        f.device.AddMedium("/drop/x.flac", {12000});
        f.device.AddMedium("/drop/y.flac", {13000});

        DropFilesCommand(f.player, {"/drop/x.flac", "/drop/y.flac"});
        ASSERT_EQ(f.playlist.Count(), 7);
        EXPECT_EQ(f.playlist.Path(4), "/m/e.mp3");
        EXPECT_EQ(f.playlist.Path(5), "/drop/x.flac");
        EXPECT_EQ(f.playlist.Path(6), "/drop/y.flac");
        EXPECT_EQ(f.playlist.Shown(5), "x.flac");
        EXPECT_EQ(f.playlist.Shown(6), "y.flac");
        EXPECT_EQ(f.playlist.ItemIndex(), 5);
        EXPECT_EQ(f.device.FileName(), "/drop/x.flac");
        EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
        EXPECT_EQ(f.device.Position(), 0);
        EXPECT_EQ(f.store.Max(), 12000);
        EXPECT_EQ(f.store.Position(), 0);
    }
}

TEST(FileDrop, AFirstFileThatCannotBeOpenedAppendsNothingAndPlaysNothing)
{
    PlayerFixture f;
    FiveEntries(f);
    f.playlist.SetItemIndex(2);
    f.device.AddMedium("/drop/good.mp3", {4000});
    f.device.calls.clear();

    // The first path has no medium and cannot be opened. The second could be, which shows that a
    // drop does not go on to the next file when its first one fails.
    EXPECT_THROW(DropFilesCommand(f.player, {"/drop/broken.mp3", "/drop/good.mp3"}), EMCIDeviceError);
    EXPECT_EQ(f.playlist.Count(), 5);
    EXPECT_EQ(f.playlist.Paths().back(), "/m/e.mp3");
    EXPECT_EQ(f.playlist.ItemIndex(), 2);
    EXPECT_FALSE(f.device.IsOpen());
    EXPECT_THAT(f.device.calls, ElementsAre("Close", "Open"));
    // A value of 4000 here would mean that the second file had been loaded in place of the first.
    EXPECT_EQ(f.store.Max(), 10);
}

TEST(FileDrop, LaterFilesAreAppendedWithoutBeingTried)
{
    PlayerFixture f;
    f.device.AddMedium("/drop/good.mp3", {4000});
    // The second path has no medium either, but being listed is not being opened: it would fail
    // only when its turn comes.
    DropFilesCommand(f.player, {"/drop/good.mp3", "/drop/broken.mp3"});
    EXPECT_THAT(f.playlist.Paths(), ElementsAre("/drop/good.mp3", "/drop/broken.mp3"));
    EXPECT_EQ(f.playlist.ItemIndex(), 0);
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    EXPECT_EQ(std::count(f.device.calls.begin(), f.device.calls.end(), "Open"), 1);
}

TEST(FileDrop, LongPathsAreKeptWhole)
{
    // Each turn adds 15 bytes, so the folder grows from 6 to 5001 and the first path is 5010 bytes
    // long. The second keeps 3000 bytes of it, a cut that falls inside plain ASCII and so splits
    // no character.
    std::string folder = "/drop/";
    while (folder.size() < 4990) folder += "deep folder \xD0\x9F/";
    const std::string first = folder + "first.mp3";
    const std::string second = folder.substr(0, 3000) + "/second.mp3";
    ASSERT_GT(first.size(), 4990u);

    PlayerFixture f;
    f.device.AddMedium(first, {6000});
    DropFilesCommand(f.player, {first, second});
    EXPECT_EQ(f.device.FileName(), first);
    EXPECT_EQ(f.state.CurrentTrackPath, first);
    EXPECT_THAT(f.playlist.Paths(), ElementsAre(first, second));
    EXPECT_EQ(f.playlist.Shown(0), "first.mp3");
    EXPECT_EQ(f.playlist.Shown(1), "second.mp3");
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
}

TEST(FileDrop, TheSameFileDroppedAgainIsAnotherEntry)
{
    PlayerFixture f;
    f.device.AddMedium("/drop/a.mp3", {4000});
    DropFilesCommand(f.player, {"/drop/a.mp3"});
    // Moves away from the start, so that position 0 after the second drop proves a fresh load of
    // the same path.
    f.device.Advance(1000);
    DropFilesCommand(f.player, {"/drop/a.mp3", "/drop/a.mp3"});
    EXPECT_EQ(f.playlist.Count(), 3);
    // The second drop added entries 1 and 2, and its first one is current although entry 0 has the
    // same path.
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    EXPECT_EQ(f.device.Position(), 0);
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
}

TEST(FileDrop, AnEmptyDropDoesNothing)
{
    PlayerFixture f;
    FiveEntries(f);
    f.playlist.SetItemIndex(1);
    EXPECT_NO_THROW(DropFilesCommand(f.player, {}));
    EXPECT_EQ(f.playlist.Count(), 5);
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    // Not even a Close: the empty list is turned away before the device is touched.
    EXPECT_THAT(f.device.calls, IsEmpty());
}

}  // namespace
}  // namespace rorizu
