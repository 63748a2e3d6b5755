/*
 * Plays pointer drags against a fixture and checks where the main window, the display window and
 * the media device end up. Drag() presses once, then feeds moves in the picture's own coordinates,
 * so it works out the picture's screen place anew around each move, because the window shifts
 * beneath the pointer. DragAndRelease() adds the release, the step that centres the display window
 * and may stop the device. Tests that load a track clear the device's call log afterwards, so what
 * it then holds comes from the drag and release alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PlayerFixture.h"
#include "playback/FrameMetrics.h"
#include "playback/Rounding.h"
#include "playback/TrackLoading.h"
#include "playback/WindowDrag.h"

namespace rorizu {
namespace {

using test::PlayerFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The two background pictures and the panels that hold them, in client coordinates.
struct Picture {
    const char* name;
    int panelLeft, panelTop;
};
constexpr Picture kTitleStrip{"title strip", 0, 0};
constexpr Picture kBody{"body", 0, 25};

// Screen place of the picture's top-left corner for the window where it stands now.
std::pair<int, int> PictureOrigin(const PlayerFixture& f, const Picture& picture)
{
    // With the frame at 3 and 30, as the sums in DragAndRelease() give it, and the window at (100,
    // 50), the body's corner lies at 100 + 3 + 0 = 103 and 50 + 30 + 25 = 105.
    return {f.window.left + FrameMetrics::kLeft + picture.panelLeft,
            f.window.top + FrameMetrics::kTop + picture.panelTop};
}

// Presses the picture at (px, py) of the picture and moves the pointer along `path` (screen
// points), as the picture that holds the mouse sees it; checks after every move that the pressed
// point is still under the pointer.
void Drag(PlayerFixture& f, const Picture& picture, int px, int py, const std::vector<std::pair<int, int>>& path)
{
    auto [ox, oy] = PictureOrigin(f, picture);
    // The press is given in screen points, the moves below relative to the picture.
    WindowDragStart(f.player, picture.panelLeft, picture.panelTop, ox + px, oy + py);
    EXPECT_EQ(f.state.WindowDragActive, 1);
    for (const auto& [sx, sy] : path) {
        SCOPED_TRACE("pointer at " + std::to_string(sx) + ", " + std::to_string(sy));
        std::tie(ox, oy) = PictureOrigin(f, picture);
        WindowDragMove(f.player, sx - ox, sy - oy);
        // The origin is read again because the move has shifted the window; the old one would give
        // the distance moved, not the pressed point.
        std::tie(ox, oy) = PictureOrigin(f, picture);
        EXPECT_EQ(sx - ox, px);
        EXPECT_EQ(sy - oy, py);
    }
}

TEST(WindowDrag, ThePressedPointStaysUnderThePointerForTheWholeDrag)
{
    // Single-pixel steps on each axis come first, then long jumps, some to negative places; an
    // error that adds up from move to move would show at the later points.
    const std::vector<std::pair<int, int>> path = {
        {140, 120}, {141, 120}, {141, 121}, {600, 400}, {-300, -200}, {0, 0}, {137, 90}, {1920, 1080},
    };
    for (const Picture& picture : {kTitleStrip, kBody}) {
        for (const auto& [px, py] : {std::pair{0, 0}, std::pair{10, 5}, std::pair{268, 24}, std::pair{150, 300}}) {
            SCOPED_TRACE(std::string(picture.name) + " pressed at " + std::to_string(px) + ", " + std::to_string(py));
            // A fresh fixture for each press, since a drag leaves the window where its path ended.
            PlayerFixture f;
            const int displayLeft = f.display.left, displayTop = f.display.top;
            Drag(f, picture, px, py, path);
            EXPECT_EQ(f.display.left, displayLeft) << "the display window does not move during the drag";
            EXPECT_EQ(f.display.top, displayTop);
            EXPECT_THAT(f.device.calls, IsEmpty());
        }
    }
}

TEST(WindowDrag, TheFirstMoveWithoutPointerMovementLeavesTheWindowWhereItIs)
{
    for (const Picture& picture : {kTitleStrip, kBody}) {
        SCOPED_TRACE(picture.name);
        PlayerFixture f;
        const auto [ox, oy] = PictureOrigin(f, picture);
        // The pointer has not left the pressed point, so a move that took (37, 12) for a distance
        // would push the window off its start place.
        Drag(f, picture, 37, 12, {{ox + 37, oy + 12}});
        EXPECT_EQ(f.window.left, 100);
        EXPECT_EQ(f.window.top, 50);
    }
}

TEST(WindowDrag, MovesWithoutADragMoveNothing)
{
    PlayerFixture f;
    WindowDragMove(f.player, 50, 60);
    EXPECT_EQ(f.window.left, 100);
    EXPECT_EQ(f.window.top, 50);
    Drag(f, kBody, 5, 5, {{500, 500}});
    WindowDragEnd(f.player);
    // The drag has moved the window away from (100, 50), so the late move is checked against the
    // place saved after the release.
    const int left = f.window.left, top = f.window.top;
    WindowDragMove(f.player, 50, 60);
    EXPECT_EQ(f.window.left, left);
    EXPECT_EQ(f.window.top, top);
}

// A drag of the body from its corner to the pointer at (700, 300), then the release.
void DragAndRelease(PlayerFixture& f)
{
    Drag(f, kBody, 20, 10, {{650, 280}, {700, 300}});
    WindowDragEnd(f.player);
    EXPECT_EQ(f.state.WindowDragActive, 0);
    // Only the last pointer place counts: 700 less the pressed 20 and the frame's 3 is 677, and
    // 300 less the pressed 10, the panel's 25 and the frame's 30 is 235.
    EXPECT_EQ(f.window.left, 700 - 20 - 3);
    EXPECT_EQ(f.window.top, 300 - 10 - 25 - 30);
}

TEST(WindowDrag, ReleaseCentresTheDisplayWindowOnTheVideoBox)
{
    // A 0 x 0 display sits on the centre itself, (320, 142). At 38 x 29 half the width is 19, so
    // 320 - 19 = 301; half of 29 counts as 14, so 142 - 14 = 128.
    const struct {
        const char* name;
        int width, height;
        int dx, dy;  // display place relative to the main window's outer corner
    } cases[] = {{"sound, 0 x 0", 0, 0, 320, 142}, {"video shown at 38 x 29", 38, 29, 301, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        f.display.SetSize(c.width, c.height);
        DragAndRelease(f);
        EXPECT_EQ(f.display.left, f.window.left + c.dx);
        EXPECT_EQ(f.display.top, f.window.top + c.dy);
        EXPECT_EQ(f.display.width, c.width) << "the size stays";
        EXPECT_EQ(f.display.height, c.height);
        EXPECT_THAT(f.device.calls, IsEmpty()) << "no track loaded: the device is not touched";
    }
}

TEST(WindowDrag, PressAndReleaseWithoutAMoveStillCentres)
{
    for (const Picture& picture : {kTitleStrip, kBody}) {
        SCOPED_TRACE(picture.name);
        PlayerFixture f;
        f.display.SetSize(38, 29);
        // An empty path presses without moving, so the main window is still at (100, 50) when the
        // centring is checked.
        Drag(f, picture, 3, 3, {});
        WindowDragEnd(f.player);
        EXPECT_EQ(f.display.left, 100 + 301);
        EXPECT_EQ(f.display.top, 50 + 128);
    }
    // A release that reaches the picture without a press of its own centres as well.
    PlayerFixture f;
    f.display.SetSize(0, 0);
    WindowDragEnd(f.player);
    EXPECT_EQ(f.display.left, 100 + 320);
    EXPECT_EQ(f.display.top, 50 + 142);
}

TEST(WindowDrag, ReleaseStopsADeviceThatIsNotPlaying)
{
    const struct {
        const char* name;
        MediaMode before;
        MediaMode after;
        std::vector<std::string> calls;
    } cases[] = {
        {"playing keeps playing", MediaMode::Playing, MediaMode::Playing, {}},
        {"paused is stopped", MediaMode::Paused, MediaMode::Stopped, {"Stop"}},
        {"stopped is stopped again", MediaMode::Stopped, MediaMode::Stopped, {"Stop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        f.device.AddMedium("/m/clip.avi", {20000, 320, 240});
        LoadTrack(f.player, "/m/clip.avi");
        // Setting the position leaves the fake device stopped, so it has to come before Play(),
        // and Pause() needs a playing device to reach Paused.
        f.device.SetPosition(3000);
        if (c.before != MediaMode::Stopped) f.device.Play();
        if (c.before == MediaMode::Paused) f.device.Pause();
        f.device.calls.clear();

        DragAndRelease(f);
        EXPECT_EQ(f.device.Mode(), c.after);
        // Stopping keeps the position, and no time passes without Advance(), so 3000 holds in all
        // three cases.
        EXPECT_EQ(f.device.Position(), 3000);
        EXPECT_THAT(f.device.calls, ::testing::ElementsAreArray(c.calls)) << "the picture is not placed again";
        EXPECT_EQ(f.display.left, f.window.left + 301);
        EXPECT_EQ(f.display.top, f.window.top + 128);
    }
}

TEST(WindowDrag, ReleaseAfterAFailedOpenRaisesNothing)
{
    PlayerFixture f;
    EXPECT_THROW(LoadTrack(f.player, "/m/gone.mp3"), EMCIDeviceError);
    f.device.calls.clear();
    // The failed open leaves the fake device closed, where Stop() is logged and then throws; the
    // checks here would notice either.
    EXPECT_NO_THROW(DragAndRelease(f));
    EXPECT_TRUE(f.device.calls.empty());
    // Half of 41 counts as 20, so a width of 0 would give 20 + 296 + 4 = 320, as in the sound
    // case. The width is read from the window because the failed load decides it.
    EXPECT_EQ(f.display.left, f.window.left + HalfRounded(41) + 296 - HalfRounded(f.display.width) + 4);
}

}  // namespace
}  // namespace rorizu
