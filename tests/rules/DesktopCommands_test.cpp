#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "playback/PlaybackTick.h"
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

}  // namespace
}  // namespace rorizu
