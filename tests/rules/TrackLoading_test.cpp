/*
 * Checks loading a track, the open command built around it, and fitting the picture again later. A
 * load resets the zoom, records the path and caption, opens the device, then sizes the display
 * window and centres it on a fixed point of the main window. The order shows when an open fails:
 * the early steps stay done and the later ones keep the previous track's values. OpenFileCommand
 * goes on to the playlist, the store and playback once the open has succeeded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "playback/TrackLoading.h"

namespace rorizu {
namespace {

using test::PlayerFixture;
using ::testing::ElementsAre;

// The display window is centred on the point 320, 142 from the main window's corner. For 320 x 240
// at 12 percent the size is 38.4 x 28.8, shown as 38 x 29, which gives dx = 320 - 19 = 301 and dy
// = 142 - 14 = 128.
struct FitCase {
    const char* name;
    int width, height;            // the picture's natural size
    int zoom;                     // zoom the fit ends at
    int shownWidth, shownHeight;  // display window size
    int dx, dy;                   // display window place relative to the main window's outer corner
};

// Zoom 0 is a valid outcome: at 4150 px wide even 1 percent is over 41 px, so the window shrinks
// to nothing at the centre point. Sound keeps zoom 100 with the same empty window.
TEST(LoadTrack, FitsAndCentresTheDisplayWindowOnTheVideoBox)
{
    const FitCase cases[] = {
        {"sound without a picture", 0, 0, 100, 0, 0, 320, 142},
        {"320 x 240 video", 320, 240, 12, 38, 29, 301, 128},
        {"picture that fits at 100 %", 40, 30, 100, 40, 30, 300, 127},
        {"4150 pixels wide never fits", 4150, 10, 0, 0, 0, 320, 142},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        f.device.AddMedium("/m/a", {5000, c.width, c.height});
        LoadTrack(f.player, "/m/a");
        EXPECT_EQ(f.state.ZoomPercent, c.zoom);
        EXPECT_EQ(f.state.BaseZoomPercent, 100);
        EXPECT_EQ(f.state.NaturalWidth, c.width > 0 ? c.width : 0);
        EXPECT_EQ(f.state.NaturalHeight, c.width > 0 ? c.height : 0);
        EXPECT_EQ(f.display.width, c.shownWidth);
        EXPECT_EQ(f.display.height, c.shownHeight);
        EXPECT_EQ(f.display.left, f.window.left + c.dx);
        EXPECT_EQ(f.display.top, f.window.top + c.dy);
        if (c.width > 0) {
            EXPECT_EQ(f.device.appliedRect(), (DisplayRect{0, 0, c.shownWidth, c.shownHeight}));
        }
        EXPECT_TRUE(f.device.IsOpen());
        EXPECT_EQ(f.device.FileName(), "/m/a");
        EXPECT_EQ(f.state.CurrentTrackPath, "/m/a");
        EXPECT_EQ(f.window.caption, "a");
        EXPECT_EQ(f.device.Mode(), MediaMode::Stopped) << "loading neither seeks nor plays";
    }
}

// The first load leaves zoom 12 and a 38 px wide window, which tells apart what the failing load
// resets and what it never reaches.
TEST(LoadTrack, FailedOpenKeepsThePathButLeavesNoDeviceOpen)
{
    PlayerFixture f;
    f.device.AddMedium("/m/video.wmv", {5000, 320, 240});
    LoadTrack(f.player, "/m/video.wmv");
    f.store.SetMax(5000);
    f.store.SetPosition(1234);

    EXPECT_THROW(LoadTrack(f.player, "/m/missing.mp3"), EMCIDeviceError);
    EXPECT_EQ(f.state.ZoomPercent, 100);
    EXPECT_EQ(f.state.BaseZoomPercent, 100);
    EXPECT_FALSE(f.device.IsOpen());
    EXPECT_EQ(f.state.CurrentTrackPath, "/m/missing.mp3");
    EXPECT_EQ(f.device.FileName(), "/m/missing.mp3");
    EXPECT_EQ(f.window.caption, "missing.mp3");
    // TrackLoaded does not mean that the device is open: after a failed open it still holds, so
    // commands pass this check and meet the error at the device.
    EXPECT_TRUE(f.player.TrackLoaded());
    // What the failed load did not reach keeps its values.
    EXPECT_EQ(f.state.NaturalWidth, 320);
    EXPECT_EQ(f.display.width, 38);
    EXPECT_EQ(f.store.Max(), 5000);
    EXPECT_EQ(f.store.Position(), 1234);
}

TEST(OpenFileCommand, AppendsTheFileMakesItCurrentAndPlaysIt)
{
    PlayerFixture f;
    f.AddEntry("/m/old.wav", 1000);
    f.device.AddMedium("/m/new song.mp3", {7000});

    OpenFileCommand(f.player, "/m/new song.mp3");
    ASSERT_EQ(f.playlist.Count(), 2);
    EXPECT_EQ(f.playlist.Shown(1), "new song.mp3");
    EXPECT_EQ(f.playlist.Path(1), "/m/new song.mp3");
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    EXPECT_EQ(f.store.Max(), 7000);
    EXPECT_EQ(f.store.Position(), 0);
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);

    // The same file again is a second entry.
    OpenFileCommand(f.player, "/m/new song.mp3");
    EXPECT_EQ(f.playlist.Count(), 3);
    EXPECT_EQ(f.playlist.ItemIndex(), 2);
}

// The open comes before any change to the playlist or the store, so an error leaves the old entry
// current and the maximum at its starting value.
TEST(OpenFileCommand, FileThatCannotBeOpenedAppendsNothing)
{
    PlayerFixture f;
    f.AddEntry("/m/a.wav", 1000);
    f.playlist.SetItemIndex(0);
    EXPECT_THROW(OpenFileCommand(f.player, "/m/broken.mp3"), EMCIDeviceError);
    EXPECT_EQ(f.playlist.Count(), 1);
    EXPECT_EQ(f.playlist.ItemIndex(), 0);
    EXPECT_EQ(f.store.Max(), 10);
}

// A playing track gets two Pause calls, since the device's Pause toggles: the first halts it, the
// second lets it run on. This happens for plain sound too, but not for a stopped track, which a
// Pause could not help.
TEST(RefitDisplay, FitsAgainFromTheNaturalSizePausingAPlayingTrackAround)
{
    const struct {
        const char* name;
        int width, height;
        bool playing;
        int zoom, shownWidth, shownHeight;
        int pauses;
    } cases[] = {
        {"playing video", 320, 240, true, 12, 38, 29, 2},
        {"stopped video", 320, 240, false, 12, 38, 29, 0},
        {"playing sound", 0, 0, true, 100, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        f.device.AddMedium("/m/v", {9000, c.width, c.height});
        LoadTrack(f.player, "/m/v");
        if (c.playing) f.device.Play();
        f.device.calls.clear();
        // The window's new place must be read at the refit; a position remembered from the load
        // would be 17 px off.
        f.window.left += 17;  // the window moved since the load

        RefitDisplay(f.player);
        EXPECT_EQ(f.state.ZoomPercent, c.zoom);
        EXPECT_EQ(f.display.width, c.shownWidth);
        EXPECT_EQ(f.display.height, c.shownHeight);
        EXPECT_EQ(std::count(f.device.calls.begin(), f.device.calls.end(), "Pause"), c.pauses);
        EXPECT_EQ(f.device.Mode(), c.playing ? MediaMode::Playing : MediaMode::Stopped);
        EXPECT_EQ(f.display.left, f.window.left + (c.width ? 301 : 320));
    }
}

TEST(RefitDisplay, HugePicturesAreNotPausedAround)
{
    PlayerFixture f;
    f.device.AddMedium("/m/v", {9000, 320, 240});
    LoadTrack(f.player, "/m/v");
    f.device.Play();
    // Set in the state directly, as the refit works from the stored natural size and does not ask
    // the device again. The calls show the natural size applied first and the fitted one second;
    // at 32000 px even 1 percent is 320 px, too wide, so the zoom ends at 0.
    f.state.NaturalWidth = 32000;
    f.device.calls.clear();
    RefitDisplay(f.player);
    EXPECT_THAT(f.device.calls, ElementsAre("SetDisplayRect 32000x240", "SetDisplayRect 0x0"));
    EXPECT_EQ(f.state.ZoomPercent, 0);
}

}  // namespace
}  // namespace rorizu
