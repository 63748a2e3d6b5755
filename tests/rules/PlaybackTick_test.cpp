/*
 * Drives Timer1Timer, the player's periodic step, against a test device whose clock moves only
 * through Advance, so each moment of playback can be placed exactly. A tick copies the device's
 * position to the store and the window, notices the end of a track and moves the playlist on, and
 * while a track plays it queues the entry that would come next. The order of Advance and Tick is
 * what the tests are about: the device reaches a state first, and the tick after it must react.
 * The later tests compare a device that joins tracks without a gap with one that stops at each
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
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

// A player with `n` entries of the given lengths, the entry `current` loaded and playing.
struct TickTest : ::testing::Test {
    // GoogleTest builds a new TickTest for each test, so this player is fresh at the start of a
    // test but shared by the rows of a table inside one.
    PlayerFixture f;
    void Playlist3(int current = 1)
    {
        f.AddEntry("/m/one.wav", 3000);
        f.AddEntry("/m/two.mp3", 4000);
        f.AddEntry("/m/three.wma", 5000);
        f.playlist.SetItemIndex(current);
        PlayCurrentEntry(f.player);
    }
    void Tick() { Timer1Timer(f.player); }
    // Plays to the end of the loaded track, ticking on the way, and lets one tick notice the end.
    void PlayToEnd()
    {
        // A copy is needed because the device's file name changes when it goes on by itself into
        // the next entry; that change ends the loop just as a stop does.
        const std::string playing = f.device.FileName();
        // The limit of 10000 steps keeps a track that fails to end from hanging the run. For 3000
        // ms the loop takes 187 steps of 16 and a last one of 8.
        for (int guard = 0; guard < 10000 && f.device.Mode() == MediaMode::Playing && f.device.FileName() == playing;
             ++guard) {
            // Up to the end exactly: a device that goes on into the next entry starts it at 0.
            f.device.Advance(std::min(16, f.device.Length() - f.device.Position()));
            Tick();
        }
    }
};

TEST_F(TickTest, BeforeAnyLoadShowsZerosAndLeavesTheDeviceAlone)
{
    Tick();
    EXPECT_EQ(f.window.positionText, "00:00:00:00");
    EXPECT_EQ(f.window.lengthText, "00:00:00:00");
    EXPECT_EQ(f.window.titleCaption, "Rorizu Player");
    EXPECT_EQ(f.window.seekThumbLeft, 8);
    // A tick with nothing loaded must not reach for a device that is not open.
    EXPECT_TRUE(f.device.calls.empty());
}

TEST_F(TickTest, TitlesAndCentresTheTitleLabelAndFollowsPlayback)
{
    Playlist3(0);
    f.device.Advance(1234);
    Tick();
    EXPECT_EQ(f.window.titleCaption, "one.wav - Rorizu Player");
    // Both halves are integer divisions, 137 - 60, so the label starts at 77.
    EXPECT_EQ(f.window.titleLabelLeft, 275 / 2 - 120 / 2);
    EXPECT_EQ(f.store.Position(), 1234);
    EXPECT_EQ(f.window.positionText, "00:00:00:0-1") << "the label shows the store as it was before this tick";
    // The first tick drew its labels before it stored 1234, so only this one shows it: 1 second
    // and 23 hundredths, less the one, gives 22.
    Tick();
    EXPECT_EQ(f.window.positionText, "00:00:01:22") << "the position is shifted one hundredth while playing";
    EXPECT_EQ(f.window.lengthText, "00:00:03:0-1");
    // The thumb travels 220 pixels from its leftmost place at 8, and the fraction is rounded to
    // the nearest pixel.
    EXPECT_EQ(f.window.seekThumbLeft, 8 + 90);  // 1234 / 3000 * 220 = 90.49
}

TEST_F(TickTest, EndOfTrackPlaysTheNextEntryWrappingToTheFirst)
{
    const struct {
        int current;
        int next;
    } cases[] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& c : cases) {
        // The rows share one player, so its state, recorded calls, list and store are put back to
        // new ones by hand. Without this the second row would add its entries after those of the
        // first and its index would point at the wrong track.
        PlayerFixture fresh;
        std::swap(f.state, fresh.state);
        f.device.calls.clear();
        f.playlist.Clear();
        f.store = PositionStore();
        Playlist3(c.current);
        PlayToEnd();
        EXPECT_EQ(f.playlist.ItemIndex(), c.next) << "from entry " << c.current;
        EXPECT_EQ(f.device.FileName(), f.playlist.Path(c.next));
        EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
        // PlayToEnd stops exactly at the end, with no time left over to run on into the next
        // entry.
        EXPECT_EQ(f.store.Position(), 0);
        EXPECT_EQ(f.store.Max(), f.device.Length());
    }
}

TEST_F(TickTest, EndOfTrackWithNoCurrentEntryPlaysTheFirst)
{
    Playlist3(2);
    // The device goes on playing the third file while the list has no choice; with nothing to
    // count on from, the advance starts at entry 0.
    f.playlist.SetItemIndex(-1);
    PlayToEnd();
    EXPECT_EQ(f.playlist.ItemIndex(), 0);
    EXPECT_EQ(f.device.FileName(), "/m/one.wav");
}

TEST_F(TickTest, LoneTrackStopsAndRewindsAtItsEnd)
{
    f.AddEntry("/m/only.wav", 3000);
    f.playlist.SetItemIndex(0);
    PlayCurrentEntry(f.player);
    f.device.Advance(1000);
    Tick();
    ClearPlaylist(f.playlist);  // a track whose entry went away ends as a lone track too
    PlayToEnd();
    EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(f.device.Position(), 0);
    EXPECT_EQ(f.store.Position(), 0);
    EXPECT_NE(f.window.positionText, "00:00:00:00") << "the labels follow on the next tick";
    Tick();
    EXPECT_EQ(f.window.positionText, "00:00:00:00");
    // The list is empty by now, so the title cannot come from it: it still names the file that was
    // loaded.
    EXPECT_EQ(f.window.titleCaption, "only.wav - Rorizu Player");
}

TEST_F(TickTest, UserPausedTrackStaysWhereItIs)
{
    Playlist3(0);
    f.device.Advance(1500);
    Tick();
    PauseCommand(f.player);
    // A paused device is not playing either, so repeated ticks must tell it from one that has
    // ended; otherwise the list would move on under the user's pause.
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(f.playlist.ItemIndex(), 0);
    EXPECT_EQ(f.device.Mode(), MediaMode::Paused);
    EXPECT_EQ(f.store.Position(), 1500);
}

TEST_F(TickTest, PauseAndResumeWithTheButtonStillAdvancesAtTheEnd)
{
    Playlist3(0);
    f.device.Advance(1000);
    PauseCommand(f.player);
    EXPECT_EQ(f.state.UserPaused, 1);
    // The second press resumes. If the flag stayed at 1, the stop at the end of the track would
    // look like the user's pause and the list would stay on entry 0.
    PauseCommand(f.player);
    EXPECT_EQ(f.state.UserPaused, 0) << "a resume clears the pause flag";
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    Tick();
    PlayToEnd();
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
}

TEST_F(TickTest, ToEndEndsTheTrackButAStopInTheMiddleDoesNot)
{
    Playlist3(0);
    f.device.Advance(1000);
    Tick();

    // A press on the seek thumb stops the device in the middle: the song goes on being this one.
    f.device.Stop();
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(f.playlist.ItemIndex(), 0);
    EXPECT_EQ(f.store.Position(), 1000);

    // The command only brings the track to its end; the tick after it is what notices this and
    // advances.
    ToEndCommand(f.player);
    Tick();
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
}

TEST_F(TickTest, ScanStepsMoveByFixedAmountsPerTick)
{
    // From 5000, one tick moves a playing track by +1 or -1000 and a resting one by +201 or -1200.
    // The device must also keep its mode, so scanning from rest does not start playback.
    const struct {
        const char* name;
        bool playing;
        bool forward;
        int expected;
        MediaMode mode;
    } cases[] = {
        {"forward while playing", true, true, 5001, MediaMode::Playing},
        {"back while playing", true, false, 4000, MediaMode::Playing},
        {"forward from rest", false, true, 5201, MediaMode::Stopped},
        {"back from rest", false, false, 3800, MediaMode::Stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture g;
        std::swap(f.state, g.state);
        f.playlist.Clear();
        f.store = PositionStore();
        Playlist3(0);
        f.device.Stop();
        f.device.SetPosition(2000);  // well inside; one more track of 4 s would also do
        f.device.calls.clear();
        // The track is loaded by its path and not through a list entry, so the test sets the store
        // itself and brings it level with the device at 5000. It is 60 seconds long to keep the
        // steps clear of both ends.
        f.device.AddMedium("/m/long.mp3", {60000});
        LoadTrack(f.player, "/m/long.mp3");
        f.store.SetMax(60000);
        f.device.SetPosition(5000);
        f.store.SetPosition(5000);
        if (c.playing) f.device.Play();
        (c.forward ? ForwardPressed : BackPressed)(f.player);
        Tick();
        EXPECT_EQ(f.device.Position(), c.expected);
        EXPECT_EQ(f.device.Mode(), c.mode);
        // Checked only from rest, where the tick both moves the device and writes the new position
        // to the store.
        if (!c.playing) {
            EXPECT_EQ(f.store.Position(), c.expected) << "from rest the store follows in the same tick";
        }
        (c.forward ? ForwardReleased : BackReleased)(f.player);
        // Releasing the button must clear the flag that pressing it set, or the next tick would go
        // on scanning.
        EXPECT_EQ(f.state.ScanForwardHeld + f.state.ScanBackHeld, 0);
    }
}

TEST_F(TickTest, HeldThumbsAreLeftWhereTheUserHoldsThem)
{
    Playlist3(0);
    f.volume.value = 0xFFFFFFFF;
    f.state.SeekThumbHeld = 1;
    f.state.VolumeThumbHeld = 1;
    // Places that the tick would not work out itself, so a thumb that it moved in spite of the
    // held flag would show. Once the flags are cleared, it puts them at 45 and 67.
    f.window.seekThumbLeft = 150;
    f.window.volumeThumbLeft = 20;
    f.device.Advance(500);
    Tick();
    EXPECT_EQ(f.window.seekThumbLeft, 150);
    EXPECT_EQ(f.window.volumeThumbLeft, 20);
    f.state.SeekThumbHeld = 0;
    f.state.VolumeThumbHeld = 0;
    Tick();
    EXPECT_EQ(f.window.seekThumbLeft, 8 + 37);  // 500 / 3000 * 220 = 36.7
    EXPECT_EQ(f.window.volumeThumbLeft, 67);
}

// The thumb pressed on a playing track, dragged to one end of its travel and held there for many
// ticks, then brought back to the middle and let go.
TEST(HeldSeekThumb, NeverEndsAdvancesOrRewindsTheTrack)
{
    const struct {
        const char* name;
        int entries;
        // Far more than the 220 pixels of travel, so the thumb is stopped at one end and the store
        // at 3000 or at 0.
        int dx;  // from the grabbed point
        std::int32_t heldAt;
    } cases[] = {
        {"right end, two entries", 2, 1000, 3000},
        {"right end, one entry", 1, 1000, 3000},
        {"left end, two entries", 2, -1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        f.AddEntry("/m/one.wav", 3000);
        if (c.entries == 2) f.AddEntry("/m/two.wav", 3000);
        f.playlist.SetItemIndex(0);
        PlayCurrentEntry(f.player);
        f.device.Advance(1000);
        Timer1Timer(f.player);
        SeekThumbDown(f.player);
        // The grab offset is the point of the thumb that the pointer holds; adding dx to it moves
        // the thumb by dx from where it was grabbed.
        SeekThumbMove(f.player, f.state.ThumbGrabOffset + c.dx);
        ASSERT_EQ(f.store.Position(), c.heldAt);
        // Drops the calls made by the press itself, so that only what the ticks do is counted.
        f.device.calls.clear();
        // At the right end the store stands at the track's length with the device not playing,
        // which looks just like a finished track; the held flag must win over that.
        for (int i = 0; i < 10; ++i) Timer1Timer(f.player);
        EXPECT_TRUE(f.device.calls.empty()) << "the device is left alone while the thumb is held";
        EXPECT_EQ(f.device.FileName(), "/m/one.wav");
        EXPECT_EQ(f.playlist.ItemIndex(), 0);
        EXPECT_EQ(f.store.Position(), c.heldAt);

        // Back to the middle (thumb left 118) and let go: the same track, from there, playing.
        SeekThumbMove(f.player, f.state.ThumbGrabOffset + 118 - f.window.seekThumbLeft);
        SeekThumbUp(f.player);
        EXPECT_EQ(f.device.FileName(), "/m/one.wav");
        EXPECT_EQ(f.device.Position(), 1500);
        EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
        Timer1Timer(f.player);
        EXPECT_EQ(f.store.Position(), 1500);
        EXPECT_EQ(f.playlist.ItemIndex(), 0);
    }
}

TEST_F(TickTest, NoSoundOutputStopsTheAdvanceAfterOneErrorAndPlayTriesAgain)
{
    Playlist3(0);
    // Leaves 10 ms to play, so that a tick sees the track running before its end comes.
    f.device.Advance(2990);
    Tick();
    f.device.outputAvailable = false;  // the sound server went away as the track ends
    f.device.Advance(10);
    // Caught by hand and not with EXPECT_THROW because the error's kind matters: a missing output
    // stops the advance, whereas an entry that cannot be opened is passed over.
    try {
        Tick();
        ADD_FAILURE() << "the advance met no error";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.Kind(), DeviceErrorKind::Output);
    }
    // The choice has already moved to the entry that failed, which is how Play later knows what to
    // open.
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    f.device.calls.clear();
    for (int i = 0; i < 10; ++i) EXPECT_NO_THROW(Tick());
    EXPECT_TRUE(f.device.calls.empty()) << "no other entry is tried without an output";
    EXPECT_EQ(f.playlist.ItemIndex(), 1);

    // Still none: Play says so again, once per press.
    EXPECT_THROW(PlayCommand(f.player), EMCIDeviceError);
    // A failed Play must not start the advance again, or the ticks would walk through the whole
    // list with no output to play on.
    EXPECT_NO_THROW(Tick());
    EXPECT_EQ(f.playlist.ItemIndex(), 1);

    // The output is back: Play opens the entry the advance stopped at, and plays it from its start.
    f.device.outputAvailable = true;
    PlayCommand(f.player);
    EXPECT_EQ(f.device.FileName(), "/m/two.mp3");
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    EXPECT_EQ(f.device.Position(), 0);
    EXPECT_EQ(f.store.Max(), 4000);
    EXPECT_EQ(f.store.Position(), 0);
    PlayToEnd();
    EXPECT_EQ(f.playlist.ItemIndex(), 2) << "the advance goes on as before";
}

TEST_F(TickTest, NoSoundOutputAtALoadIsRetriedByTheKeyAndByTheNextLoad)
{
    Playlist3(0);
    f.device.outputAvailable = false;
    // Entry 2 is chosen but cannot be played; the key must later open this one and not go on with
    // the track loaded before it.
    f.playlist.SetItemIndex(2);
    EXPECT_THROW(PlayCurrentEntry(f.player), EMCIDeviceError);
    EXPECT_NO_THROW(Tick());
    f.device.outputAvailable = true;
    KeyToggle(f.player, U'p');
    EXPECT_EQ(f.device.FileName(), "/m/three.wma");
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);

    // The other way out: entry 0 fails, then entry 1 is chosen. The new load must not be held up
    // by the failure or go back to entry 0.
    f.device.outputAvailable = false;
    f.playlist.SetItemIndex(0);
    EXPECT_THROW(PlayCurrentEntry(f.player), EMCIDeviceError);
    f.device.outputAvailable = true;
    f.playlist.SetItemIndex(1);
    PlayCurrentEntry(f.player);
    EXPECT_EQ(f.device.FileName(), "/m/two.mp3");
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
}

TEST_F(TickTest, TrackOfLengthZeroAdvancesWhenOthersAreListed)
{
    f.AddEntry("/m/empty.wav", 0);
    f.AddEntry("/m/two.wav", 2000);
    f.playlist.SetItemIndex(0);
    PlayCurrentEntry(f.player);
    // At length 0 the start is also the end, so the first tick has to move on although no time has
    // passed.
    Tick();
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    EXPECT_EQ(f.window.seekThumbLeft, 8);
}

TEST_F(TickTest, FailedOpenIsToldOnceAndTheTickStaysQuiet)
{
    f.AddEntry("/m/one.wav", 3000);
    // Append only lists the path, while AddEntry also gives the device a medium for it; that is
    // why this entry fails to open.
    f.playlist.Append("gone.mp3", "/m/gone.mp3");
    f.playlist.SetItemIndex(1);
    EXPECT_THROW(PlayCurrentEntry(f.player), EMCIDeviceError);
    // After the failed load the ticks must leave the device alone, or the same error would come
    // back on each of them.
    f.device.calls.clear();
    for (int i = 0; i < 5; ++i) EXPECT_NO_THROW(Tick());
    EXPECT_TRUE(f.device.calls.empty());
    EXPECT_EQ(f.window.titleCaption, "gone.mp3 - Rorizu Player");

    // The next good load brings the whole tick back.
    f.playlist.SetItemIndex(0);
    PlayCurrentEntry(f.player);
    // Thrown by the tick inside PlayToEnd that meets the end of the first entry and tries the
    // second.
    EXPECT_THROW(PlayToEnd(), EMCIDeviceError) << "the advance reaches the broken entry again";
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
}

TEST_F(TickTest, AdvanceSkipsAnEntryThatCannotBeOpened)
{
    f.AddEntry("/m/one.wav", 3000);
    f.playlist.Append("gone.mp3", "/m/gone.mp3");
    f.AddEntry("/m/three.wav", 2000);
    f.playlist.SetItemIndex(0);
    PlayCurrentEntry(f.player);
    f.device.Advance(2990);
    Tick();
    f.device.Advance(10);
    // One tick tries one entry: the error leaves the tick with the choice already at 1, and the
    // next tick goes on from there to entry 2.
    EXPECT_THROW(Tick(), EMCIDeviceError) << "the broken entry is told once";
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    EXPECT_NO_THROW(Tick());
    EXPECT_EQ(f.playlist.ItemIndex(), 2);
    EXPECT_EQ(f.device.FileName(), "/m/three.wav");
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
}

TEST_F(TickTest, PlaylistOfBrokenEntriesIsTriedOnceRoundThenLeftAlone)
{
    // Adding 3 skips the leading /m/ and leaves the bare file name to be shown.
    for (const char* name : {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}) f.playlist.Append(name + 3, name);
    f.AddEntry("/m/ok.wav", 1000);
    f.playlist.SetItemIndex(3);
    PlayCurrentEntry(f.player);
    // What is open plays on, but a new open fails, so when the round comes back to this entry it
    // is as broken as the other three.
    f.device.RemoveMedium("/m/ok.wav");  // the good file disappears while it plays
    f.device.Advance(990);
    Tick();
    f.device.Advance(10);
    int errors = 0;
    // The end of ok.wav leads to a, b, c and then ok.wav itself, four errors in four ticks. The
    // rest of the 20 must be silent, which shows that the round is given up and not begun again.
    for (int i = 0; i < 20; ++i) {
        try {
            Tick();
        } catch (const EMCIDeviceError&) {
            ++errors;
        }
    }
    EXPECT_EQ(errors, 4) << "each of the four entries is tried once";
    EXPECT_EQ(f.state.AdvanceOpenFailed, 0);
}

TEST_F(TickTest, PlaybackThatBreaksIsToldOnce)
{
    Playlist3(0);
    f.device.Advance(1000);
    Tick();
    // The device breaks off at 1000 of 3000. The first tick hands the error on, and the second
    // must not find it again.
    f.device.FailPlayback("Connection to the sound server lost");
    EXPECT_THROW(Tick(), EMCIDeviceError);
    EXPECT_NO_THROW(Tick());
    EXPECT_EQ(f.playlist.ItemIndex(), 0) << "a break in the middle is not the end of the track";
}

// Everything a user or a later handler can see of the player after a tick.
struct Seen {
    int itemIndex;
    std::string currentTrackPath, caption, title, positionText, lengthText;
    int seekThumbLeft, zoom, baseZoom, naturalWidth, naturalHeight;
    int displayLeft, displayTop, displayWidth, displayHeight;
    std::string fileName;
    MediaMode mode;
    std::int32_t position, length, storePosition, storeMax;
    DisplayRect applied;
    // The defaulted operator compares all members, so a new field is compared as soon as it is
    // declared. It must also be filled in SeenIn at the same place, and printed below for a
    // failure to show it.
    friend bool operator==(const Seen&, const Seen&) = default;
    // GoogleTest prints both sides of a failed comparison with this; without it they would show as
    // raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Seen& s)
    {
        return out << "entry " << s.itemIndex << ", path " << s.currentTrackPath << ", caption " << s.caption
                   << ", title " << s.title << ", labels " << s.positionText << " / " << s.lengthText << ", thumb "
                   << s.seekThumbLeft << ", zoom " << s.zoom << "/" << s.baseZoom << ", natural " << s.naturalWidth
                   << "x" << s.naturalHeight << ", display " << s.displayLeft << "," << s.displayTop << " "
                   << s.displayWidth << "x" << s.displayHeight << ", device " << s.fileName << " mode "
                   << static_cast<int>(s.mode) << " at " << s.position << " of " << s.length << ", store "
                   << s.storePosition << " of " << s.storeMax << ", rect " << s.applied.width << "x"
                   << s.applied.height;
    }
};

Seen SeenIn(PlayerFixture& f)
{
    // The values are matched to the members of Seen by position, so both lists must keep the same
    // order. The length is read only from an open device, with -1 standing for a closed one.
    return {f.playlist.ItemIndex(),
            f.state.CurrentTrackPath,
            f.window.caption,
            f.window.titleCaption,
            f.window.positionText,
            f.window.lengthText,
            f.window.seekThumbLeft,
            f.state.ZoomPercent,
            f.state.BaseZoomPercent,
            f.state.NaturalWidth,
            f.state.NaturalHeight,
            f.display.left,
            f.display.top,
            f.display.width,
            f.display.height,
            f.device.FileName(),
            f.device.Mode(),
            f.device.Position(),
            f.device.IsOpen() ? f.device.Length() : -1,
            f.store.Position(),
            f.store.Max(),
            f.device.appliedRect()};
}

// A list of a sound file, a video and a sound file again, so the natural size changes both ways.
void MixedList(PlayerFixture& f, int current)
{
    f.AddEntry("/m/one.wav", 3000);
    // The last two arguments are the natural picture size; the entries around this one have none.
    f.AddEntry("/m/clip.wmv", 4000, 320, 240);
    f.AddEntry("/m/three.mp3", 5000);
    f.playlist.SetItemIndex(current);
    PlayCurrentEntry(f.player);
}

// Plays the loaded track to exactly its end, ticking on the way, without the tick that meets the end.
void PlayUpToTheEnd(PlayerFixture& f)
{
    // This tick comes before any time passes, so the next entry is already queued even for a track
    // shorter than one step.
    Timer1Timer(f.player);
    while (f.device.Mode() == MediaMode::Playing && f.device.Length() - f.device.Position() > 16) {
        f.device.Advance(16);
        Timer1Timer(f.player);
    }
    // The last stretch runs without a tick. From 3000 ms the loop stops at 2992 and this adds the
    // 8 left, so the end is reached but has not been handled yet.
    f.device.Advance(f.device.Length() - f.device.Position());
    // What the end brought is taken in, as by the next tick's Pump, before the test looks.
    f.device.Pump();
}

TEST(GaplessAdvance, LeavesExactlyTheStateTheAdvanceLeaves)
{
    for (int current : {0, 1, 2, -1}) {
        SCOPED_TRACE("from entry " + std::to_string(current));
        // Two players go through the same list and the same times, and differ only in whether the
        // device goes on by itself; joining tracks is the device's default.
        PlayerFixture gapless, stopping;
        stopping.device.gapless = false;
        MixedList(gapless, current < 0 ? 2 : current);
        MixedList(stopping, current < 0 ? 2 : current);
        // With -1, entry 2 is loaded first and the choice is then taken away, since something has
        // to be playing for an end to come.
        if (current < 0) {
            gapless.playlist.SetItemIndex(-1);
            stopping.playlist.SetItemIndex(-1);
        }
        PlayUpToTheEnd(gapless);
        PlayUpToTheEnd(stopping);
        ASSERT_EQ(gapless.device.Mode(), MediaMode::Playing) << "went on into the next entry";
        ASSERT_EQ(stopping.device.Mode(), MediaMode::Stopped);

        gapless.device.calls.clear();
        stopping.device.calls.clear();
        for (int tick = 0; tick < 3; ++tick) {
            SCOPED_TRACE("tick " + std::to_string(tick));
            Timer1Timer(gapless.player);
            Timer1Timer(stopping.player);
            // Compared after each tick and not just at the end, so a label or size that one way
            // updates a tick later than the other is found too.
            EXPECT_EQ(SeenIn(gapless), SeenIn(stopping));
            gapless.device.Advance(16);
            stopping.device.Advance(16);
        }
        const int next = current == 2 ? 0 : current + 1;
        EXPECT_EQ(gapless.playlist.ItemIndex(), next);
        EXPECT_EQ(gapless.device.Mode(), MediaMode::Playing);
        for (const std::string& call : gapless.device.calls) {
            // rfind with position 0 gives 0 only when the call starts with that word, and a
            // nonzero value otherwise. The condition is therefore true when the call starts with
            // none of the three.
            EXPECT_TRUE(call.rfind("Close", 0) && call.rfind("Open", 0) && call.rfind("SetPosition", 0))
                << "the device already plays the next entry, yet it met: " << call;
        }
        // Shows that the other player really took the way of opening the next file, so that two
        // different ways were compared.
        EXPECT_NE(std::find(stopping.device.calls.begin(), stopping.device.calls.end(), "Open"),
                  stopping.device.calls.end());
    }
}

// The real device stands a moment at its length, still playing, before it learns that it went on,
// which it takes in at whichever tick's Pump comes after the news. Entries of one length, as a
// list of tones often is, so that the next entry's length is the position the last tick stored.
TEST(GaplessAdvance, ADeviceStillPlayingAtItsLengthWithTheNextQueuedHasNotEnded)
{
    for (int current : {0, 2}) {
        // Moves the moment of the news from pump to pump, so that it falls before, between and
        // after the steps of a tick. A count that the three ticks below do not reach is settled
        // when the waiting is switched off.
        for (int pumps = -1; pumps <= 24; ++pumps) {
            SCOPED_TRACE("from entry " + std::to_string(current) + ", the news at pump " + std::to_string(pumps));
            PlayerFixture f;
            f.device.waitsAtTheJoin = true;
            f.AddEntry("/m/one.wav", 2000);
            f.AddEntry("/m/two.wav", 2000);
            f.AddEntry("/m/clip.wmv", 2000, 320, 240);
            f.playlist.SetItemIndex(current);
            PlayCurrentEntry(f.player);
            PlayUpToTheEnd(f);
            ASSERT_EQ(f.device.Mode(), MediaMode::Playing);
            // The state the test is about: at its length and still playing, which must not be
            // taken for the end while a next entry is queued.
            ASSERT_EQ(f.device.Position(), f.device.Length());
            const std::string next = current == 0 ? "/m/two.wav" : "/m/one.wav";
            ASSERT_EQ(f.device.QueuedNext(), next);

            f.device.calls.clear();
            f.device.joinPumpsBeforeNews = pumps;
            for (int tick = 0; tick < 3; ++tick) {
                Timer1Timer(f.player);
                f.device.Advance(16);
            }
            // Lets the device finish joining in any case, so the last tick can be held to the same
            // result for each count.
            f.device.waitsAtTheJoin = false;
            f.device.Advance(16);
            Timer1Timer(f.player);
            EXPECT_EQ(f.playlist.ItemIndex(), current == 2 ? 0 : current + 1);
            EXPECT_EQ(f.state.CurrentTrackPath, next);
            EXPECT_EQ(f.device.FileName(), next);
            EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
            for (const std::string& call : f.device.calls) {
                EXPECT_TRUE(call.rfind("Close", 0) && call.rfind("Open", 0) && call.rfind("SetPosition", 0))
                    << "the device went on by itself, yet it met: " << call;
            }
        }
    }
}

TEST(GaplessAdvance, QueuesTheEntryTheAdvanceWouldChooseAndOnlyWhilePlaying)
{
    PlayerFixture f;
    MixedList(f, 0);
    Timer1Timer(f.player);
    EXPECT_EQ(f.device.QueuedNext(), "/m/clip.wmv");

    f.playlist.SetItemIndex(2);  // the list changes the choice: the last entry wraps to the first
    Timer1Timer(f.player);
    EXPECT_EQ(f.device.QueuedNext(), "/m/one.wav");
    f.playlist.SetItemIndex(-1);
    Timer1Timer(f.player);
    EXPECT_EQ(f.device.QueuedNext(), "/m/one.wav");
    f.playlist.SetItemIndex(0);
    DeleteCurrentEntry(f.playlist);  // none current: the advance takes the first that is left
    Timer1Timer(f.player);
    EXPECT_EQ(f.device.QueuedNext(), "/m/clip.wmv");

    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers; each gets the
        // player to act on as its argument.
        void (*act)(PlayerFixture&);
    } stoppers[] = {
        {"pause", [](PlayerFixture& g) { PauseCommand(g.player); }},
        {"stop", [](PlayerFixture& g) { StopCommand(g.player); }},
        {"seek thumb held",
         [](PlayerFixture& g) {
             // Does by hand what a press on the thumb does, setting the flag and stopping the
             // device, without the pointer's position.
             g.state.SeekThumbHeld = 1;
             g.device.Stop();
         }},
        {"scan held", [](PlayerFixture& g) { ForwardPressed(g.player); }},
        {"lone entry",
         [](PlayerFixture& g) {
             // The higher index goes first, since deleting entry 1 would move entry 2 down to its
             // place.
             g.playlist.Delete(2);
             g.playlist.Delete(1);
         }},
        {"list cleared", [](PlayerFixture& g) { ClearPlaylist(g.playlist); }},
    };
    for (const auto& stopper : stoppers) {
        SCOPED_TRACE(stopper.what);
        PlayerFixture g;
        MixedList(g, 0);
        g.device.Advance(500);
        Timer1Timer(g.player);
        // Makes sure that something was queued, so that finding nothing afterwards means it was
        // taken back.
        ASSERT_EQ(g.device.QueuedNext(), "/m/clip.wmv");
        stopper.act(g);
        for (int tick = 0; tick < 3; ++tick) {
            Timer1Timer(g.player);
            g.device.Advance(16);
        }
        EXPECT_EQ(g.device.QueuedNext(), "");
    }
}

TEST(GaplessAdvance, GoneOnIntoAnEntryTheListNoLongerChoosesFallsBackToTheAdvance)
{
    // The list changes after the device took the queued entry and before the tick meets it.
    {
        SCOPED_TRACE("another entry chosen");
        PlayerFixture f;
        MixedList(f, 0);
        PlayUpToTheEnd(f);
        ASSERT_EQ(f.device.FileName(), "/m/clip.wmv");
        // The device has gone on into clip.wmv, but with entry 1 current the list's next is entry
        // 2. The tick must follow the list and open three.mp3, although another file is already
        // playing.
        f.playlist.SetItemIndex(1);
        f.device.calls.clear();
        Timer1Timer(f.player);
        EXPECT_EQ(f.playlist.ItemIndex(), 2);
        EXPECT_EQ(f.state.CurrentTrackPath, "/m/three.mp3");
        EXPECT_EQ(f.device.FileName(), "/m/three.mp3");
        EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
        EXPECT_EQ(f.store.Max(), 5000);
        EXPECT_EQ(f.window.caption, "three.mp3");
        EXPECT_NE(std::find(f.device.calls.begin(), f.device.calls.end(), "Open"), f.device.calls.end());
    }
    {
        SCOPED_TRACE("a lone entry left");
        PlayerFixture f;
        MixedList(f, 0);
        PlayUpToTheEnd(f);
        // Only one.wav is left while the device already plays clip.wmv, which is no longer listed.
        // The tick has to return to the lone entry and treat its end as usual: stopped and back at
        // 0.
        f.playlist.Delete(2);
        f.playlist.Delete(1);
        Timer1Timer(f.player);
        EXPECT_EQ(f.playlist.ItemIndex(), 0);
        EXPECT_EQ(f.state.CurrentTrackPath, "/m/one.wav");
        EXPECT_EQ(f.device.FileName(), "/m/one.wav") << "the lone track stops and rewinds, as itself";
        EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
        EXPECT_EQ(f.device.Position(), 0);
        EXPECT_EQ(f.store.Position(), 0);
    }
}

}  // namespace
}  // namespace rorizu
