/*
 * Checks the seek and volume sliders at two levels: the pure conversions between thumb pixels and
 * values, then the gestures built on them. A seek press stops the device and notes whether it was
 * playing, moves change the thumb and the store, and the release seeks the device and may resume
 * it. Volume moves write the level at once instead, with both channels equal. The gestures share
 * the held flags and the grab offset in the player state, so a move counts only between its press
 * and its release.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "playback/Sliders.h"
#include "playback/TrackLoading.h"

namespace rorizu {
namespace {

using test::PlayerFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// k / 60 of 65535 rounded half to even, in whole numbers only.
std::uint16_t LevelAt(int k)
{
    // Keeps the remainder apart so that a tie is exact. For k = 2 the quotient is 2184 with rest
    // 30, a tie, and 2184 is even, so it stays; for k = 30 it is 32767 with rest 30, odd, so it
    // goes up to 32768.
    const std::int64_t whole = k * 65535LL / 60;
    const std::int64_t twiceRest = 2 * (k * 65535LL % 60);
    const bool up = twiceRest > 60 || (twiceRest == 60 && whole % 2 == 1);
    return static_cast<std::uint16_t>(whole + (up ? 1 : 0));
}

std::uint32_t BothChannels(std::uint16_t level)
{
    // Puts the level in the low and the high 16 bits. The unsigned factor matters: 65535 * 65536
    // does not fit a signed 32-bit int.
    return level + level * 65536u;
}

// The thumb's left edge runs from 8 to 228, 220 px of travel, so 45000 of 180000 gives 8 + 55 =
// 63. A maximum of 0 must give the start and not a division by zero, and the INT32_MAX rows need
// an intermediate wider than 32 bits.
TEST(SeekThumbGeometry, PlacesTheThumbAlongItsTravel)
{
    const struct {
        std::int32_t position, max;
        int left;
    } cases[] = {
        {0, 180000, 8},
        {180000, 180000, 228},
        {90000, 180000, 118},
        {45000, 180000, 63},
        {0, 0, 8},
        {1, 440, 8},   // 0.5 px goes to the even 0
        {3, 440, 10},  // 1.5 px goes to the even 2
        {1, 1, 228},
        {INT32_MAX, INT32_MAX, 228},
        {INT32_MAX / 2, INT32_MAX, 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.max));
        EXPECT_EQ(SeekThumbLeftFor(c.position, c.max), c.left);
    }
}

// Pixel to position and back must be lossless, or a released thumb would jump at the next sync.
// The smallest maximum tried is 220, one unit per pixel; with fewer units than pixels,
// neighbouring places would have to share a position.
TEST(SeekThumbGeometry, EveryThumbPlaceStandsForAPositionThatPutsItBackThere)
{
    for (const std::int32_t max : {180000, 3000, 220, INT32_MAX}) {
        EXPECT_EQ(SeekPositionFor(8, max), 0);
        EXPECT_EQ(SeekPositionFor(228, max), max);
        for (int left = 8; left <= 228; ++left) {
            const std::int32_t position = SeekPositionFor(left, max);
            ASSERT_EQ(SeekThumbLeftFor(position, max), left) << "max " << max << ", left " << left;
        }
    }
    EXPECT_EQ(SeekPositionFor(118, 180000), 90000);
    EXPECT_LT(SeekPositionFor(0, 180000), 0) << "left of the travel is below 0, for the store to clamp";
    EXPECT_EQ(SeekPositionFor(-100000, INT32_MAX), INT32_MIN) << "kept inside 32 bits";
    EXPECT_EQ(SeekPositionFor(100000, INT32_MAX), INT32_MAX);
}

// The thumb has 60 px of travel from 7 to 67, and 65535 / 60 is 1092.25 per pixel. Rounding must
// keep neighbouring levels apart, so that each one read back finds its own pixel.
TEST(VolumeThumbGeometry, SixtyOneLevelsEachReadBackOnItsOwnPixel)
{
    EXPECT_EQ(VolumeLevelFor(7), 0);
    EXPECT_EQ(VolumeLevelFor(8), 1092);
    EXPECT_EQ(VolumeLevelFor(37), 32768) << "32767.5 goes to the even neighbour";
    EXPECT_EQ(VolumeLevelFor(67), 65535);
    // Starts below the lowest level so that level 0 at k = 0 passes the strictly rising check.
    int previous = -1;
    for (int k = 0; k <= 60; ++k) {
        SCOPED_TRACE(k);
        const std::uint16_t level = VolumeLevelFor(7 + k);
        EXPECT_EQ(level, LevelAt(k));
        EXPECT_GT(level, previous);
        previous = level;
        EXPECT_EQ(VolumeThumbLeftFor(BothChannels(level)), 7 + k);
    }
}

// The right channel is the high 16 bits. A full left channel alone, 0x0000FFFF, leaves the thumb
// at 7, while a full right channel alone takes it to 67.
TEST(VolumeThumbGeometry, TheRightChannelDecidesAlmostAlone)
{
    const struct {
        std::uint32_t volume;
        int left;
    } cases[] = {
        {0x00000000u, 7},  {0x0000FFFFu, 7},  {0xFFFF0000u, 67}, {0xFFFFFFFFu, 67},
        {0x80000000u, 37}, {0x7FFFFFFFu, 37}, {0x8000FFFFu, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(VolumeThumbLeftFor(c.volume), c.left);
        // The same values again through SyncVolumeThumb, which reads the volume itself and places
        // the thumb in the window.
        PlayerFixture f;
        f.volume.value = c.volume;
        SyncVolumeThumb(f.player);
        EXPECT_EQ(f.window.volumeThumbLeft, c.left);
    }
}

// A 180 s track loaded at `position` in the given mode, the store and the thumb following it.
void LoadLong(PlayerFixture& f, MediaMode mode, std::int32_t position)
{
    f.device.AddMedium("/m/long.mp3", {180000});
    LoadTrack(f.player, "/m/long.mp3");
    f.store.SetMax(180000);
    // The seek comes before Play and Pause because it leaves the device at rest; the other way
    // round the wanted mode would be lost. Pause in turn needs a playing device to take effect.
    f.device.SetPosition(position);
    if (mode != MediaMode::Stopped) f.device.Play();
    if (mode == MediaMode::Paused) f.device.Pause();
    f.store.SetPosition(position);
    SyncSeekThumb(f.player);
    // Forgets the calls of the setup, so that a test sees just those of its gesture.
    f.device.calls.clear();
}

// Presses the seek thumb and moves the pointer `dx` pixels from the grabbed point.
void DragSeekThumb(PlayerFixture& f, int dx)
{
    // The press must come first, since it sets the grab offset the move is measured from.
    SeekThumbDown(f.player);
    SeekThumbMove(f.player, f.state.ThumbGrabOffset + dx);
}

TEST(SeekBar, DraggingTheThumbMovesTheStoreButNotTheDevice)
{
    PlayerFixture f;
    LoadLong(f, MediaMode::Stopped, 0);
    ASSERT_EQ(f.window.seekThumbLeft, 8);
    DragSeekThumb(f, 110);
    EXPECT_EQ(f.state.ThumbGrabOffset, 2);
    EXPECT_EQ(f.window.seekThumbLeft, 118);
    EXPECT_EQ(f.store.Position(), 90000);
    // The pointer is given relative to the thumb, which has already moved, so an offset of one
    // more pixel takes it from 118 to 119 and not from 8 to 9.
    SeekThumbMove(f.player, f.state.ThumbGrabOffset + 1);
    EXPECT_EQ(f.window.seekThumbLeft, 119);
    EXPECT_EQ(f.store.Position(), 90818);  // 111 / 220 * 180000 = 90818.18
    EXPECT_THAT(f.device.calls, ElementsAre("Stop")) << "only the press reaches the device";
    EXPECT_EQ(f.device.Position(), 0);
}

// 60 s of 180 s is 73.33 px, shown at 8 + 73 = 81. So -73 lands exactly on the start and -74 is
// the first distance past it; 148 is the first past the far end. The -30 case stays inside: 43 /
// 220 * 180000 is 35182 after rounding.
TEST(SeekBar, DragsPastEitherEndStopAtThatEnd)
{
    const struct {
        int dx;  // from the thumb's place at 60 s, left 81
        std::int32_t position;
        int left;
    } cases[] = {
        {-1000, 0, 8}, {-74, 0, 8}, {-73, 0, 8}, {1000, 180000, 228}, {148, 180000, 228}, {-30, 35182, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        PlayerFixture f;
        LoadLong(f, MediaMode::Stopped, 60000);
        ASSERT_EQ(f.window.seekThumbLeft, 81);
        DragSeekThumb(f, c.dx);
        EXPECT_EQ(f.store.Position(), c.position);
        EXPECT_EQ(f.window.seekThumbLeft, c.left);
        SeekThumbUp(f.player);
        EXPECT_EQ(f.device.Position(), c.position);
    }
}

// The press has to read the mode before it stops the device, because afterwards a playing and a
// stopped track look alike. A paused track is not resumed and ends up stopped at the new place.
TEST(SeekBar, ReleaseSeeksAndPlaysOnlyWhenTheDeviceWasPlayingAtThePress)
{
    const struct {
        const char* name;
        MediaMode before;
        int resume;
        MediaMode after;
        std::vector<std::string> releaseCalls;
    } cases[] = {
        {"playing", MediaMode::Playing, 1, MediaMode::Playing, {"SetPosition 90000", "Play"}},
        {"paused", MediaMode::Paused, 0, MediaMode::Stopped, {"SetPosition 90000"}},
        {"stopped", MediaMode::Stopped, 0, MediaMode::Stopped, {"SetPosition 90000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        LoadLong(f, c.before, 0);
        // Starts from the opposite of the expected value, so the press must write the flag in both
        // directions.
        f.state.ResumeAfterSeek = 1 - c.resume;  // left from an earlier gesture
        SeekThumbDown(f.player);
        EXPECT_EQ(f.device.Mode(), MediaMode::Stopped) << "the press stops the device at once";
        EXPECT_THAT(f.device.calls, ElementsAre("Stop"));
        EXPECT_EQ(f.state.ResumeAfterSeek, c.resume);
        EXPECT_EQ(f.state.SeekThumbHeld, 1);
        SeekThumbMove(f.player, f.state.ThumbGrabOffset + 110);
        // Separates the calls of the release from the Stop of the press.
        f.device.calls.clear();
        SeekThumbUp(f.player);
        EXPECT_EQ(f.state.SeekThumbHeld, 0);
        EXPECT_THAT(f.device.calls, ::testing::ElementsAreArray(c.releaseCalls));
        EXPECT_EQ(f.device.Mode(), c.after);
        EXPECT_EQ(f.device.Position(), 90000);
        EXPECT_EQ(f.store.Position(), 90000);
    }
}

// A click runs the whole gesture in one call. The thumb goes 8 px left of the pointer, so 126
// gives 118, the middle of the travel. Outside the travel only the stored position is held to the
// range: a pointer at 260 puts the thumb at 252 but stores 180000.
TEST(SeekBar, ClickOnTheTrackJumpsThereAndResumesAPlayingTrack)
{
    const struct {
        const char* name;
        int pointerFromOuterLeft;
        MediaMode before;
        std::int32_t position;
        MediaMode after;
    } cases[] = {
        {"middle while playing", 126, MediaMode::Playing, 90000, MediaMode::Playing},
        {"middle while paused", 126, MediaMode::Paused, 90000, MediaMode::Stopped},
        {"start of the travel", 16, MediaMode::Playing, 0, MediaMode::Playing},
        {"left of the start stores 0", 10, MediaMode::Playing, 0, MediaMode::Playing},
        {"far left of the window", -500, MediaMode::Stopped, 0, MediaMode::Stopped},
        {"end of the travel", 236, MediaMode::Stopped, 180000, MediaMode::Stopped},
        {"right of the end", 260, MediaMode::Paused, 180000, MediaMode::Stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        LoadLong(f, c.before, 30000);
        f.window.cursorScreenX = f.window.left + c.pointerFromOuterLeft;
        SeekTrackClick(f.player);
        EXPECT_EQ(f.store.Position(), c.position);
        EXPECT_EQ(f.device.Position(), c.position);
        EXPECT_EQ(f.device.Mode(), c.after);
        ASSERT_FALSE(f.device.calls.empty());
        EXPECT_EQ(f.device.calls.front(), "Stop");
        EXPECT_EQ(f.state.SeekThumbHeld, 0);
        EXPECT_EQ(f.window.seekThumbLeft, c.pointerFromOuterLeft - 8)
            << "the click puts the thumb by the pointer, unsnapped; the next tick places it from the store";
    }
}

// With no track there is neither a device call nor a change to thumb, store or resume flag, for
// each of the seek gestures.
TEST(SeekBar, WithNoTrackLoadedNothingChanges)
{
    PlayerFixture f;
    f.store.SetPosition(5);
    f.window.seekThumbLeft = 20;
    f.window.cursorScreenX = f.window.left + 126;
    SeekTrackClick(f.player);
    SeekThumbDown(f.player);
    EXPECT_EQ(f.state.SeekThumbHeld, 0) << "a press starts no drag";
    SeekThumbMove(f.player, 50);
    f.state.SeekThumbHeld = 1;  // even a held flag left from elsewhere moves nothing
    SeekThumbMove(f.player, 50);
    SeekThumbUp(f.player);
    EXPECT_EQ(f.window.seekThumbLeft, 20);
    EXPECT_EQ(f.store.Position(), 5);
    EXPECT_EQ(f.state.ResumeAfterSeek, 0);
    EXPECT_THAT(f.device.calls, IsEmpty());
}

// The held flag is clear here, so pointer moves over the thumb of a playing track must not seek.
TEST(SeekBar, MovesWithoutAPressLeaveTheThumbAlone)
{
    PlayerFixture f;
    LoadLong(f, MediaMode::Playing, 90000);
    SeekThumbMove(f.player, 40);
    EXPECT_EQ(f.window.seekThumbLeft, 118);
    EXPECT_EQ(f.store.Position(), 90000);
    EXPECT_THAT(f.device.calls, IsEmpty());
}

// From 35 the thumb has 28 px to its left and 32 to its right, so -28 and 32 land exactly on the
// ends and the larger distances are held there. -27 gives pixel 8, the lowest level above silence.
TEST(VolumeSlider, DraggingSetsBothChannelsAndStopsAtEitherEnd)
{
    const struct {
        int dx;  // pointer movement from the grabbed point
        int left;
    } cases[] = {{0, 35}, {2, 37}, {-28, 7}, {-500, 7}, {32, 67}, {500, 67}, {-27, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        PlayerFixture f;  // no track loaded: the slider works all the same
        f.window.volumeThumbLeft = 35;
        VolumeThumbDown(f.player);
        EXPECT_EQ(f.state.VolumeThumbHeld, 1);
        EXPECT_EQ(f.state.ThumbGrabOffset, 3);
        VolumeThumbMove(f.player, f.state.ThumbGrabOffset + c.dx);
        EXPECT_EQ(f.window.volumeThumbLeft, c.left);
        EXPECT_EQ(f.volume.value, BothChannels(LevelAt(c.left - 7)));
        // The single write belongs to the move; neither the press nor the release writes the
        // volume.
        EXPECT_EQ(f.volume.writes, 1);
        VolumeThumbUp(f.player);
        EXPECT_EQ(f.state.VolumeThumbHeld, 0);
        SyncVolumeThumb(f.player);
        EXPECT_EQ(f.window.volumeThumbLeft, c.left) << "the level read back puts the thumb where it was let go";
        EXPECT_THAT(f.device.calls, IsEmpty());
    }
}

TEST(VolumeSlider, ClickOnEachPixelOfTheTrackReadsBackOnThatPixel)
{
    PlayerFixture f;
    for (int left = 7; left <= 67; ++left) {
        // The click places the thumb 6 px left of the pointer as counted from the window's left,
        // so adding 6 aims at exactly this pixel.
        f.window.cursorScreenX = f.window.left + 6 + left;
        VolumeTrackClick(f.player);
        EXPECT_EQ(f.window.volumeThumbLeft, left);
        // Moved off the track so that the sync has to set the place again from the level.
        f.window.volumeThumbLeft = 0;
        SyncVolumeThumb(f.player);
        EXPECT_EQ(f.window.volumeThumbLeft, left);
    }
    EXPECT_EQ(f.volume.writes, 61);
    EXPECT_EQ(f.window.seekThumbLeft, 12) << "only the volume thumb moves";
    EXPECT_THAT(f.device.calls, IsEmpty());
}

// With the 6 px offset, 12 aims at pixel 6, one short of the start, and 73 aims at 67, the end
// itself.
TEST(VolumeSlider, ClicksPastEitherEndOfTheTrackStopAtThatEnd)
{
    const struct {
        int pointerFromOuterLeft;
        int left;
        std::uint32_t volume;
    } cases[] = {{0, 7, 0}, {-300, 7, 0}, {12, 7, 0}, {73, 67, 0xFFFFFFFFu}, {400, 67, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointerFromOuterLeft);
        PlayerFixture f;
        // A value that matches neither end, so the expected volume can come only from the click.
        f.volume.value = 0x12345678;
        f.window.cursorScreenX = f.window.left + c.pointerFromOuterLeft;
        VolumeTrackClick(f.player);
        EXPECT_EQ(f.window.volumeThumbLeft, c.left);
        EXPECT_EQ(f.volume.value, c.volume);
    }
}

// The thumb's place and the volume part ways here: gestures still move the thumb, but nothing is
// written, and the next sync puts it at 7 whatever the stored value is.
TEST(VolumeSlider, WithoutVolumeControlNothingIsWrittenAndTheThumbFallsBack)
{
    PlayerFixture f;
    f.volume.control = false;
    f.volume.value = 0xFFFFFFFF;  // what a read would give if it were asked
    SyncVolumeThumb(f.player);
    EXPECT_EQ(f.window.volumeThumbLeft, 7);

    VolumeThumbDown(f.player);
    VolumeThumbMove(f.player, f.state.ThumbGrabOffset + 40);
    EXPECT_EQ(f.window.volumeThumbLeft, 47) << "the thumb follows the pointer while held";
    VolumeThumbUp(f.player);
    f.window.cursorScreenX = f.window.left + 50;
    VolumeTrackClick(f.player);
    EXPECT_EQ(f.volume.writes, 0);
    EXPECT_EQ(f.volume.value, 0xFFFFFFFFu);
    SyncVolumeThumb(f.player);
    EXPECT_EQ(f.window.volumeThumbLeft, 7);
}

TEST(VolumeSlider, MovesWithoutAPressDoNothing)
{
    PlayerFixture f;
    f.window.volumeThumbLeft = 35;
    VolumeThumbMove(f.player, 20);
    EXPECT_EQ(f.window.volumeThumbLeft, 35);
    EXPECT_EQ(f.volume.writes, 0);
    // A full press and release must leave the flag clear again, so the move after it is ignored
    // like the one before.
    VolumeThumbDown(f.player);
    VolumeThumbUp(f.player);
    VolumeThumbMove(f.player, 20);
    EXPECT_EQ(f.window.volumeThumbLeft, 35);
    EXPECT_EQ(f.volume.writes, 0);
}

}  // namespace
}  // namespace rorizu
