#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "playback/PlaylistCommands.h"
#include "playback/TrackLoading.h"

namespace rorizu {
namespace {

using test::PlayerFixture;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

using test::ShownNames;

// The shown names must still name the paths entry for entry.
void ExpectParallel(const Playlist& playlist)
{
    // ASSERT leaves this helper only, not the calling test; it guards the loop, which reads both
    // lists by one index.
    ASSERT_EQ(ShownNames(playlist).size(), playlist.Paths().size());
    // Works because the entries used here have the path "/m/" plus their shown name, so a shift in
    // one list breaks the match.
    for (int i = 0; i < playlist.Count(); ++i) EXPECT_EQ("/m/" + playlist.Shown(i), playlist.Path(i)) << i;
}

// Entries a.mp3 .. e.mp3 of 1..5 s under /m/.
void FiveEntries(PlayerFixture& f)
{
    // Different lengths let a test tell from the store's maximum which entry was loaded: index 2
    // is c.mp3 with 3000.
    for (int i = 0; i < 5; ++i) f.AddEntry(std::string("/m/") + char('a' + i) + ".mp3", 1000 * (i + 1));
}

TEST(PlayCurrentEntry, LoadsTheCurrentEntryAndPlaysItFromTheStart)
{
    PlayerFixture f;
    FiveEntries(f);
    f.playlist.SetItemIndex(2);
    // A position other than 0 makes the reset by PlayCurrentEntry visible.
    f.store.SetPosition(7);
    PlayCurrentEntry(f.player);
    EXPECT_EQ(f.device.FileName(), "/m/c.mp3");
    EXPECT_EQ(f.state.CurrentTrackPath, "/m/c.mp3");
    EXPECT_EQ(f.window.caption, "c.mp3");
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    EXPECT_EQ(f.device.Position(), 0);
    EXPECT_EQ(f.store.Max(), 3000);
    EXPECT_EQ(f.store.Position(), 0);
    EXPECT_EQ(f.playlist.ItemIndex(), 2);
    // Close is recorded even for the first track. The seek to 0 needs an open medium and comes
    // before Play, so that playback starts at the beginning.
    EXPECT_THAT(f.device.calls, ElementsAre("Close", "Open", "SetPosition 0", "Play"));
}

TEST(PlayCurrentEntry, DoubleClickOnThePlayingEntryRestartsIt)
{
    PlayerFixture f;
    FiveEntries(f);
    f.playlist.SetItemIndex(4);
    PlayCurrentEntry(f.player);
    // Stops at 3000 of the 5000 in e.mp3, so the entry is restarted midway and not after its end.
    f.device.Advance(3000);
    f.store.SetPosition(3000);
    f.device.calls.clear();
    PlayCurrentEntry(f.player);
    EXPECT_THAT(f.device.calls, ElementsAre("Close", "Open", "SetPosition 0", "Play"));
    EXPECT_EQ(f.device.Position(), 0);
    EXPECT_EQ(f.store.Position(), 0);
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
}

TEST(PlayCurrentEntry, NothingHappensWithoutAnEntryToPlay)
{
    const struct {
        const char* name;
        int entries;
        int current;
    } cases[] = {{"empty playlist", 0, -1}, {"entries but none current", 5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        // A track from outside the playlist is already playing; a call that closed or reloaded
        // anything would show in its file name, mode or recorded calls.
        f.device.AddMedium("/m/playing.wav", {9000});
        LoadTrack(f.player, "/m/playing.wav");
        f.device.Play();
        f.device.calls.clear();
        if (c.entries) FiveEntries(f);
        f.playlist.SetItemIndex(c.current);
        EXPECT_NO_THROW(PlayCurrentEntry(f.player));
        EXPECT_THAT(f.device.calls, IsEmpty());
        EXPECT_EQ(f.device.FileName(), "/m/playing.wav");
        EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    }
}

TEST(PlayCurrentEntry, AnEntryThatCannotBeOpenedStaysCurrentAndNothingPlays)
{
    PlayerFixture f;
    FiveEntries(f);
    // The entry goes into the list without a medium being added to the device, which makes opening
    // it fail.
    f.playlist.Append("gone.mp3", "/m/gone.mp3");
    f.playlist.SetItemIndex(0);
    PlayCurrentEntry(f.player);
    f.device.Advance(400);
    f.store.SetPosition(400);
    f.playlist.SetItemIndex(5);
    f.device.calls.clear();

    EXPECT_THROW(PlayCurrentEntry(f.player), EMCIDeviceError);
    EXPECT_EQ(f.playlist.ItemIndex(), 5);
    EXPECT_EQ(f.playlist.Count(), 6);
    // The old track is closed before the new one is opened, so the failure ends its playback. The
    // exception skips the later steps: the store keeps position 400 and maximum 1000 from a.mp3,
    // while the device already carries the new file name.
    EXPECT_THAT(f.device.calls, ElementsAre("Close", "Open")) << "neither a seek nor Play after the failed open";
    EXPECT_EQ(f.store.Position(), 400);
    EXPECT_EQ(f.store.Max(), 1000);
    EXPECT_EQ(f.device.FileName(), "/m/gone.mp3");
}

TEST(DeleteCurrentEntry, RemovesTheCurrentEntryFromBothListsAndLeavesNoneCurrent)
{
    const struct {
        int current;
        Names left;
    } cases[] = {
        {0, {"b.mp3", "c.mp3", "d.mp3", "e.mp3"}},
        {2, {"a.mp3", "b.mp3", "d.mp3", "e.mp3"}},
        {4, {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        PlayerFixture f;
        FiveEntries(f);
        f.playlist.SetItemIndex(c.current);
        DeleteCurrentEntry(f.playlist);
        EXPECT_THAT(ShownNames(f.playlist), ElementsAreArray(c.left));
        ExpectParallel(f.playlist);
        // The entry that moves up into the freed index is not selected: deleting index 2 puts
        // d.mp3 there, yet none is current. Repeated deletes therefore cannot eat through the
        // list.
        EXPECT_EQ(f.playlist.ItemIndex(), -1);
        // A second delete now has nothing to remove.
        DeleteCurrentEntry(f.playlist);
        EXPECT_EQ(f.playlist.Count(), 4);
    }
}

TEST(DeleteCurrentEntry, OnlyEntryOfTheList)
{
    PlayerFixture f;
    f.AddEntry("/m/only.wav", 1000);
    f.playlist.SetItemIndex(0);
    DeleteCurrentEntry(f.playlist);
    EXPECT_EQ(f.playlist.Count(), 0);
    EXPECT_TRUE(f.playlist.Paths().empty());
    EXPECT_EQ(f.playlist.ItemIndex(), -1);
}

TEST(PlaylistEditing, DeleteWithNoneCurrentAndClearOfAnEmptyListChangeNothing)
{
    PlayerFixture f;
    FiveEntries(f);
    // Adding entries selects none of them, so the index is still -1 here.
    DeleteCurrentEntry(f.playlist);
    EXPECT_EQ(f.playlist.Count(), 5);
    ExpectParallel(f.playlist);

    PlayerFixture empty;
    ClearPlaylist(empty.playlist);
    DeleteCurrentEntry(empty.playlist);
    EXPECT_EQ(empty.playlist.Count(), 0);
    EXPECT_EQ(empty.playlist.ItemIndex(), -1);
}

TEST(PlaylistEditing, ClearEmptiesBothLists)
{
    PlayerFixture f;
    FiveEntries(f);
    f.playlist.SetItemIndex(3);
    ClearPlaylist(f.playlist);
    EXPECT_EQ(f.playlist.Count(), 0);
    EXPECT_TRUE(f.playlist.Paths().empty());
    EXPECT_EQ(f.playlist.ItemIndex(), -1);
    // With no entries left even index 0 is out of range.
    EXPECT_THROW(f.playlist.Shown(0), EListError);
}

TEST(PlaylistEditing, RemovingAndClearingNeverTouchPlayback)
{
    const struct {
        const char* name;
        // Both commands fit this pointer type because they take the playlist alone and are handed
        // neither player nor device.
        void (*edit)(Playlist&);
    } cases[] = {{"delete the playing entry", DeleteCurrentEntry}, {"clear", ClearPlaylist}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        FiveEntries(f);
        f.playlist.SetItemIndex(1);
        PlayCurrentEntry(f.player);
        f.device.Advance(700);
        // Position 700 and the maximum of 2000 belong to b.mp3; a reset or a reload of another
        // entry would alter them.
        f.store.SetPosition(700);
        f.device.calls.clear();
        const std::string caption = f.window.caption;

        c.edit(f.playlist);
        EXPECT_THAT(f.device.calls, IsEmpty());
        EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
        EXPECT_EQ(f.device.FileName(), "/m/b.mp3");
        EXPECT_EQ(f.state.CurrentTrackPath, "/m/b.mp3");
        EXPECT_EQ(f.store.Position(), 700);
        EXPECT_EQ(f.store.Max(), 2000);
        EXPECT_EQ(f.window.caption, caption);
    }
}

// A view that follows the store only through what the store tells it, and checks that each
// change is announced before the store makes it and confirmed after.
struct MirrorView : PlaylistObserver {
    const Playlist& store;
    Names rows;
    int current = -1;
    // Carries the index from a Begin call to its End call, which gets no argument.
    int pending = -1;
    // Starts with no rows, so a view attached to a filled list needs its rows copied in first.
    explicit MirrorView(const Playlist& s) : store(s) {}
    void BeginInsert(int index) override
    {
        EXPECT_EQ(store.Count(), static_cast<int>(rows.size())) << "announced after the insertion";
        pending = index;
    }
    void EndInsert() override
    {
        // The store already holds the new entry at this point, so its name can be read at the
        // announced index; the counts agree again once the row is added.
        rows.insert(rows.begin() + pending, store.Shown(pending));
        EXPECT_EQ(store.Count(), static_cast<int>(rows.size()));
    }
    void BeginRemove(int index) override
    {
        EXPECT_EQ(store.Count(), static_cast<int>(rows.size())) << "announced after the removal";
        pending = index;
    }
    void EndRemove() override
    {
        // The removed entry is gone from the store by now, so the row is found by the remembered
        // index and not by name.
        rows.erase(rows.begin() + pending);
        EXPECT_EQ(store.Count(), static_cast<int>(rows.size()));
    }
    void BeginReset() override {}
    // A reset rereads the names and leaves `current` alone; the store has to report a changed
    // index through CurrentChanged.
    void EndReset() override { rows = ShownNames(store); }
    void CurrentChanged(int index) override
    {
        // Ties the order of notifications to the edit: if an insertion moves the current entry
        // from 4 to 5, the store must already count six. -1 passes even for an empty list.
        EXPECT_LT(index, store.Count()) << "told of a current entry the store does not hold";
        current = index;
    }
};

TEST(PlaylistStore, TheSameEntryStaysCurrentAcrossEditsAroundIt)
{
    const struct {
        const char* name;
        int current;
        void (*edit)(Playlist&);
        // An insertion at or before the current index moves it up by one, so inserting at 2 turns
        // 2 into 3, and a deletion before it moves it down. Deleting the current entry leaves
        // none. Replace keeps the number instead of the entry: 4 survives seven new entries, 3
        // does not survive three.
        int after;  // -1: none current
    } cases[] = {
        {"insertion before it", 2, [](Playlist& l) { l.Insert(0, "x.mp3", "/m/x.mp3"); }, 3},
        {"insertion at its place", 2, [](Playlist& l) { l.Insert(2, "x.mp3", "/m/x.mp3"); }, 3},
        {"insertion after it", 2, [](Playlist& l) { l.Insert(3, "x.mp3", "/m/x.mp3"); }, 2},
        {"append", 4, [](Playlist& l) { l.Append("x.mp3", "/m/x.mp3"); }, 4},
        {"insertion with none current", -1, [](Playlist& l) { l.Insert(0, "x.mp3", "/m/x.mp3"); }, -1},
        {"deleting an entry before it", 3, [](Playlist& l) { l.Delete(0); }, 2},
        {"deleting the entry just before it", 3, [](Playlist& l) { l.Delete(2); }, 2},
        {"deleting an entry after it", 1, [](Playlist& l) { l.Delete(4); }, 1},
        {"deleting it", 3, [](Playlist& l) { l.Delete(3); }, -1},
        {"deleting with none current", -1, [](Playlist& l) { l.Delete(1); }, -1},
        {"clear", 2, [](Playlist& l) { l.Clear(); }, -1},
        {"replace by a longer list", 4, [](Playlist& l) { l.Replace(Names(7, "x.mp3"), Names(7, "/m/x.mp3")); }, 4},
        {"replace keeping the index inside", 2, [](Playlist& l) { l.Replace(Names(3, "x.mp3"), Names(3, "/m/x.mp3")); },
         2},
        {"replace leaving the index outside", 3,
         [](Playlist& l) { l.Replace(Names(3, "x.mp3"), Names(3, "/m/x.mp3")); }, -1},
        {"replace by nothing", 0, [](Playlist& l) { l.Replace({}, {}); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        FiveEntries(f);
        MirrorView view(f.playlist);
        // The five entries were added before the view was attached, so it was told of none of
        // them.
        view.rows = ShownNames(f.playlist);
        // Attached before the selection, so that the view also hears of the initial current index.
        f.playlist.SetObserver(&view);
        f.playlist.SetItemIndex(c.current);
        // Taken before the edit, as afterwards the same index may name another entry.
        const std::string currentPath = c.current >= 0 ? f.playlist.Path(c.current) : "";

        c.edit(f.playlist);
        EXPECT_EQ(f.playlist.ItemIndex(), c.after);
        // Leaves out the replace cases, where every entry is new and the old path cannot be found
        // again.
        if (c.after >= 0 && c.current >= 0 && f.playlist.Path(c.after) != "/m/x.mp3") {
            EXPECT_EQ(f.playlist.Path(c.after), currentPath) << "the same entry, not the same index";
        }
        ExpectParallel(f.playlist);
        EXPECT_EQ(view.rows, ShownNames(f.playlist)) << "the view follows every change";
        EXPECT_EQ(view.current, f.playlist.ItemIndex()) << "the view is told where the current entry went";
    }
}

TEST(PlaylistStore, IndexesOutsideTheListRaiseTheListError)
{
    PlayerFixture f;
    FiveEntries(f);
    f.playlist.SetItemIndex(1);
    // With five entries, 5 is the first bad index for selecting, reading and deleting; insertion
    // is tried with 6, since place 5 directly follows the last entry. Selecting accepts -1 as
    // none, so its lower case is -2, while reading or inserting at -1 fails.
    const struct {
        const char* name;
        void (*act)(Playlist&);
        const char* message;
    } cases[] = {
        {"select past the end", [](Playlist& l) { l.SetItemIndex(5); }, "List index out of bounds (5)"},
        {"select below -1", [](Playlist& l) { l.SetItemIndex(-2); }, "List index out of bounds (-2)"},
        {"read -1", [](Playlist& l) { (void)l.Shown(-1); }, "List index out of bounds (-1)"},
        {"read a path past the end", [](Playlist& l) { (void)l.Path(5); }, "List index out of bounds (5)"},
        {"delete past the end", [](Playlist& l) { l.Delete(5); }, "List index out of bounds (5)"},
        {"insert past the end", [](Playlist& l) { l.Insert(6, "x", "/m/x"); }, "List index out of bounds (6)"},
        {"insert at -1", [](Playlist& l) { l.Insert(-1, "x", "/m/x"); }, "List index out of bounds (-1)"},
    };
    // All cases share one playlist, so each failed call must leave the five entries and index 1
    // intact for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.act(f.playlist);
            ADD_FAILURE() << "no error raised";
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(f.playlist.Count(), 5);
        EXPECT_EQ(f.playlist.ItemIndex(), 1);
        ExpectParallel(f.playlist);
    }
}

}  // namespace
}  // namespace rorizu
