#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "playback/PlaybackTick.h"
#include "playback/PlaylistCommands.h"
#include "playback/TrackLoading.h"
#include "playback/Transport.h"

// While nothing plays the tick rests at a slow pace, but what a tick changed and could not show yet
// is shown by the tick right after it: the tick stays busy until the window shows the state.
namespace rorizu {
namespace {

using test::PlayerFixture;

TEST(ShownAtRest, WhatATickChangedLateIsShownByTheNextOneThenTheTickRests)
{
    const struct {
        const char* name;
        void (*act)(PlayerFixture&);
    } cases[] = {
        {"a lone track's end",
         [](PlayerFixture& f) {
             f.device.Advance(2000);
             Timer1Timer(f.player);
         }},
        {"To end on a lone entry",
         [](PlayerFixture& f) {
             ToEndCommand(f.player);
             Timer1Timer(f.player);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        f.AddEntry("/m/only.wav", 2000);
        f.playlist.SetItemIndex(0);
        PlayCurrentEntry(f.player);
        f.device.Advance(500);
        Timer1Timer(f.player);
        c.act(f);
        ASSERT_EQ(f.device.Mode(), MediaMode::Stopped);
        ASSERT_EQ(f.store.Position(), 0);
        EXPECT_NE(f.window.positionText, "00:00:00:00") << "written before the rewind";
        EXPECT_TRUE(TickIsBusy(f.player)) << "the rewind is not shown yet";
        Timer1Timer(f.player);
        EXPECT_EQ(f.window.positionText, "00:00:00:00");
        EXPECT_FALSE(TickIsBusy(f.player)) << "all is shown: the tick may rest";
    }
}

TEST(ShownAtRest, ANewCaptionIsCentredByTheNextTick)
{
    PlayerFixture f;
    f.AddEntry("/m/only.wav", 2000);
    Timer1Timer(f.player);
    ASSERT_FALSE(TickIsBusy(f.player));
    // A load that fails leaves nothing playing, with the new caption set.
    EXPECT_THROW(LoadTrack(f.player, "/m/missing file with a long name.wav"), EMCIDeviceError);
    Timer1Timer(f.player);
    f.window.titleLabelWidth = 230;  // the label has sized itself to its new caption
    EXPECT_TRUE(TickIsBusy(f.player)) << "the caption is not centred yet";
    Timer1Timer(f.player);
    EXPECT_EQ(f.window.titleLabelLeft, 275 / 2 - 230 / 2);
    EXPECT_FALSE(TickIsBusy(f.player));
}

}  // namespace
}  // namespace rorizu
