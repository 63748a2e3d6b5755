#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "playback/PlaybackTick.h"
#include "playback/PlaylistCommands.h"
#include "playback/Sliders.h"
#include "playback/TrackLoading.h"
#include "playback/Transport.h"

namespace rorizu {
namespace {

using test::PlayerFixture;

// A playlist of `count` 5 s entries /m/0.wav, /m/1.wav, ... with entry `current` current and, when
// `loaded`, playing 1 s in.
void ListOf(PlayerFixture& f, int count, int current, bool loaded)
{
    for (int i = 0; i < count; ++i) f.AddEntry("/m/" + std::to_string(i) + ".wav", 5000);
    if (loaded && current >= 0) {
        LoadTrack(f.player, f.playlist.Path(current));
        f.store.SetMax(5000);
        f.device.Play();
        f.device.Advance(1000);
        f.store.SetPosition(1000);
    }
    f.playlist.SetItemIndex(current);
    f.device.calls.clear();
}

// Next is the tick's advance; Previous its mirror image. Both load and play the chosen entry from
// its start; with one entry or none they do nothing.
TEST(DesktopCommands, NextAndPreviousChooseTheEntryTheAdvanceWouldAndItsMirror)
{
    struct Case {
        const char* name;
        int count;
        int current;
        bool loaded;
        bool next;
        int expected;  // the entry then current and playing; -2: nothing happened
    };
    const Case cases[] = {
        {"next from the first", 3, 0, true, true, 1},
        {"next from the last wraps", 3, 2, true, true, 0},
        {"next with none current", 3, -1, false, true, 0},
        {"next with nothing loaded", 2, 1, false, true, 0},
        {"previous from the middle", 3, 1, true, false, 0},
        {"previous from the first wraps to the last", 3, 0, true, false, 2},
        {"previous with none current takes the last", 3, -1, false, false, 2},
        {"next with one entry", 1, 0, true, true, -2},
        {"previous with one entry", 1, 0, true, false, -2},
        {"next with none", 0, -1, false, true, -2},
        {"previous with none", 0, -1, false, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        ListOf(f, c.count, c.current, c.loaded);
        const std::string pathBefore = f.state.CurrentTrackPath;
        const auto modeBefore = f.device.Mode();
        if (c.next)
            NextEntryCommand(f.player);
        else
            PreviousEntryCommand(f.player);
        if (c.expected == -2) {
            EXPECT_TRUE(f.device.calls.empty());
            EXPECT_EQ(f.playlist.ItemIndex(), c.current);
            EXPECT_EQ(f.state.CurrentTrackPath, pathBefore);
            EXPECT_EQ(f.device.Mode(), modeBefore);
            continue;
        }
        EXPECT_EQ(f.playlist.ItemIndex(), c.expected);
        EXPECT_EQ(f.state.CurrentTrackPath, "/m/" + std::to_string(c.expected) + ".wav");
        EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
        EXPECT_EQ(f.device.Position(), 0);
        EXPECT_EQ(f.store.Position(), 0);
        EXPECT_EQ(f.store.Max(), 5000);
        EXPECT_EQ(f.playlist.Count(), c.count) << "the playlist itself does not change";
    }
}

// An entry that cannot be opened: the error comes out of the command (the error box shows it),
// the entry stays current. After Next the tick moves on past it, as after the advance; after
// Previous it does not, since moving on would lead back where the user came from.
TEST(DesktopCommands, AnEntryThatCannotBeOpenedIsToldAndOnlyNextMovesOnPastIt)
{
    for (const bool next : {true, false}) {
        SCOPED_TRACE(next ? "next" : "previous");
        PlayerFixture f;
        ListOf(f, 3, 1, true);
        f.device.RemoveMedium(next ? "/m/2.wav" : "/m/0.wav");
        EXPECT_THROW(next ? NextEntryCommand(f.player) : PreviousEntryCommand(f.player), EMCIDeviceError);
        EXPECT_EQ(f.playlist.ItemIndex(), next ? 2 : 0);
        EXPECT_FALSE(f.device.IsOpen());
        try {
            Timer1Timer(f.player);
        } catch (const EMCIDeviceError&) {}
        if (next) {
            EXPECT_EQ(f.playlist.ItemIndex(), 0) << "the tick went on to the entry after the broken one";
            EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
        } else {
            EXPECT_EQ(f.playlist.ItemIndex(), 0);
            EXPECT_FALSE(f.device.IsOpen());
        }
    }
}

// A seek from outside is the seek thumb's gesture: a playing track plays on from there, a paused
// one stays at rest there (and the tick does not take it for an ended one); the store clamps.
TEST(DesktopCommands, SeekToPositionIsTheSeekThumbsPressMoveAndRelease)
{
    struct Case {
        const char* name;
        bool playing;
        std::int32_t to;
        std::int32_t landed;
    };
    const Case cases[] = {
        {"playing", true, 3000, 3000},
        {"paused", false, 3000, 3000},
        {"past the end, playing", true, 9000, 5000},
        {"before the start", true, -20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        ListOf(f, 2, 0, true);
        if (!c.playing) PauseCommand(f.player);
        SeekToPosition(f.player, c.to);
        EXPECT_EQ(f.store.Position(), c.landed);
        EXPECT_EQ(f.state.SeekThumbHeld, 0);
        if (c.landed == 5000) continue;  // at the end the tick's own end-of-track rule takes over
        EXPECT_EQ(f.device.Position(), c.landed);
        EXPECT_EQ(f.device.Mode() == MediaMode::Playing, c.playing);
        Timer1Timer(f.player);
        EXPECT_EQ(f.playlist.ItemIndex(), 0) << "a seek is not the end of the track";
        EXPECT_EQ(f.state.CurrentTrackPath, "/m/0.wav");
    }
    PlayerFixture none;
    SeekToPosition(none.player, 1000);
    EXPECT_TRUE(none.device.calls.empty()) << "nothing loaded: nothing to seek";
}

std::size_t Opens(const test::FakeMediaDevice& device)
{
    return static_cast<std::size_t>(std::count(device.calls.begin(), device.calls.end(), "Open"));
}

// Presses of Next (+1) and Previous (-1) that came in a row from the desktop, run as one: they end on
// the entry the presses one by one end on, in the same state, and open only that one.
TEST(DesktopCommands, StepsInARowEndWhereThePressesOneByOneEndAndOpenOnlyThere)
{
    struct Case {
        const char* name;
        int count;
        int current;
        bool loaded;
        std::vector<int> presses;
    };
    std::vector<Case> cases = {
        {"three nexts", 4, 0, true, {1, 1, 1}},
        {"nexts round the end", 3, 1, true, {1, 1, 1, 1, 1}},
        {"previous past the first", 3, 0, true, {-1, -1}},
        {"there and back: the entry again from its start", 3, 1, true, {1, -1}},
        {"mixed, back further than on", 5, 2, true, {-1, 1, -1, -1, 1, -1, -1}},
        {"none current, Next first", 4, -1, false, {1, 1, -1, 1}},
        {"none current, Previous first", 4, -1, false, {-1, 1, 1}},
        {"none current, there and back", 4, -1, false, {-1, 1}},
        {"a thousand nexts", 7, 2, true, std::vector<int>(1000, 1)},
        {"a thousand previous", 7, 2, true, std::vector<int>(1000, -1)},
        {"one entry", 1, 0, true, {1, -1, 1}},
        {"none listed", 0, -1, false, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture oneByOne, asOne;
        ListOf(oneByOne, c.count, c.current, c.loaded);
        ListOf(asOne, c.count, c.current, c.loaded);
        for (const int press : c.presses)
            press > 0 ? NextEntryCommand(oneByOne.player) : PreviousEntryCommand(oneByOne.player);
        StepEntriesCommand(asOne.player, c.presses.front(), std::accumulate(c.presses.begin(), c.presses.end(), 0));

        EXPECT_EQ(asOne.playlist.ItemIndex(), oneByOne.playlist.ItemIndex());
        EXPECT_EQ(asOne.state.CurrentTrackPath, oneByOne.state.CurrentTrackPath);
        EXPECT_EQ(asOne.device.Mode(), oneByOne.device.Mode());
        EXPECT_EQ(asOne.device.Position(), oneByOne.device.Position());
        EXPECT_EQ(asOne.store.Position(), oneByOne.store.Position());
        EXPECT_EQ(asOne.store.Max(), oneByOne.store.Max());
        EXPECT_EQ(test::ShownNames(asOne.playlist), test::ShownNames(oneByOne.playlist));
        EXPECT_EQ(Opens(asOne.device), c.count > 1 ? 1u : 0u) << "only the entry they end on is opened";
    }
}

// Steps in a row that end on an entry that cannot be opened: told once; the tick moves on past it
// when they went forward on the whole, as after Next, and not when they went back.
TEST(DesktopCommands, StepsEndingOnABrokenEntryMoveOnOnlyWhenTheyWentForward)
{
    for (const int steps : {4, -2}) {
        SCOPED_TRACE(steps);
        PlayerFixture f;
        ListOf(f, 5, 1, true);
        // From the second of five: 4 on and 2 back both go round the end.
        f.device.RemoveMedium(steps > 0 ? "/m/0.wav" : "/m/4.wav");
        EXPECT_THROW(StepEntriesCommand(f.player, steps > 0 ? 1 : -1, steps), EMCIDeviceError);
        EXPECT_EQ(f.playlist.ItemIndex(), steps > 0 ? 0 : 4);
        try {
            Timer1Timer(f.player);
        } catch (const EMCIDeviceError&) {}
        if (steps > 0) {
            EXPECT_EQ(f.playlist.ItemIndex(), 1) << "the tick went on to the entry after the broken one";
            EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
        } else {
            EXPECT_EQ(f.playlist.ItemIndex(), 4);
            EXPECT_FALSE(f.device.IsOpen());
        }
    }
}

// Files handed over from outside in several calls in a row (OpenUri, one file a call), run as one:
// every call's files are listed in order, as the drops one by one list them, and only the last
// call's are loaded and played (its first, as a drop plays): one open.
TEST(DesktopCommands, DropsInTurnListEveryFileInOrderAndPlayOnlyTheLast)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> drops;
    };
    std::vector<std::vector<std::string>> thousand;
    for (int i = 0; i < 1000; ++i) thousand.push_back({"/d/" + std::to_string(i) + ".wav"});
    const Case cases[] = {
        {"one drop", {{"/d/a.wav", "/d/b.wav"}}},
        {"three single files", {{"/d/a.wav"}, {"/d/b.wav"}, {"/d/c.wav"}}},
        {"the last of two files", {{"/d/a.wav"}, {"/d/b.wav", "/d/c.wav"}}},
        {"one file twice", {{"/d/a.wav"}, {"/d/a.wav"}}},
        {"an empty last call", {{"/d/a.wav"}, {"/d/b.wav"}, {}}},
        {"a thousand", thousand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture oneByOne, asOne;
        for (PlayerFixture* f : {&oneByOne, &asOne}) {
            ListOf(*f, 2, 0, true);
            for (const auto& drop : c.drops)
                for (const std::string& path : drop) f->device.AddMedium(path, {4000, 0, 0});
            f->device.calls.clear();
        }
        for (const auto& drop : c.drops) DropFilesCommand(oneByOne.player, drop);
        DropFilesInTurnCommand(asOne.player, c.drops);

        EXPECT_EQ(asOne.playlist.Paths(), oneByOne.playlist.Paths());
        EXPECT_EQ(test::ShownNames(asOne.playlist), test::ShownNames(oneByOne.playlist));
        EXPECT_EQ(asOne.playlist.ItemIndex(), oneByOne.playlist.ItemIndex());
        EXPECT_EQ(asOne.state.CurrentTrackPath, oneByOne.state.CurrentTrackPath);
        EXPECT_EQ(asOne.device.Mode(), MediaMode::Playing);
        EXPECT_EQ(asOne.store.Position(), 0);
        EXPECT_EQ(asOne.store.Max(), 4000);
        EXPECT_EQ(Opens(asOne.device), 1u);
    }

    // Nothing in any call: nothing happens.
    PlayerFixture f;
    ListOf(f, 2, 0, true);
    DropFilesInTurnCommand(f.player, {{}, {}});
    EXPECT_TRUE(f.device.calls.empty());
    EXPECT_EQ(f.playlist.Count(), 2);
}

// A file of an earlier call is listed as a drop lists its later files: unopened, so one that cannot
// be opened is met when it is played. The last call's file that cannot be opened is told, and it
// alone is not listed, as a drop of it alone is not.
TEST(DesktopCommands, DropsInTurnOpenOnlyTheLastSoOnlyItsFailureIsTold)
{
    PlayerFixture f;
    ListOf(f, 2, 0, true);
    f.device.AddMedium("/d/b.wav", {4000, 0, 0});
    DropFilesInTurnCommand(f.player, {{"/d/gone.wav"}, {"/d/b.wav"}});
    EXPECT_EQ(f.playlist.Paths(), (std::vector<std::string>{"/m/0.wav", "/m/1.wav", "/d/gone.wav", "/d/b.wav"}));
    EXPECT_EQ(f.state.CurrentTrackPath, "/d/b.wav");
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);

    EXPECT_THROW(DropFilesInTurnCommand(f.player, {{"/d/b.wav"}, {"/d/gone.wav"}}), EMCIDeviceError);
    EXPECT_EQ(f.playlist.Paths(),
              (std::vector<std::string>{"/m/0.wav", "/m/1.wav", "/d/gone.wav", "/d/b.wav", "/d/b.wav"}));
}

}  // namespace
}  // namespace rorizu
