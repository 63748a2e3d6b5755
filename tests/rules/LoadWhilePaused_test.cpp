#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "PlayerFixture.h"
#include "playback/PlaybackTick.h"
#include "playback/PlaylistCommands.h"
#include "playback/TrackLoading.h"
#include "playback/Transport.h"

// A track loaded while the one before was paused plays to its end like any other: the list goes on
// (or a lone track rewinds), whichever way it was loaded and whether the device joined it without a
// gap or not. A pause flag left over from the track before would make its end look like a pause.
namespace rorizu {
namespace {

using test::PlayerFixture;

constexpr std::int32_t kLength = 1000;

void Tick(PlayerFixture& f)
{
    Timer1Timer(f.player);
}

// Plays on in steps that do not divide the length, ticking after each, until the device shows
// `path` no longer playing or has moved off it: the end then met, as a user would wait for it.
void PlayThrough(PlayerFixture& f, const std::string& path)
{
    for (int guard = 0; guard < 400; ++guard) {
        if (f.device.FileName() != path || f.device.Mode() != MediaMode::Playing) break;
        f.device.Advance(37);
        Tick(f);
    }
    // The tick after the end, and one more for its labels.
    Tick(f);
    Tick(f);
}

struct LoadKind {
    const char* name;
    // Loads (or, for To end, leads the tick to load) a track; `many` tells the list's size after it.
    std::function<void(PlayerFixture&, bool many)> load;
    bool adds;       // lists what it loads: a lone list is an empty one before it
    bool steps;      // moves from entry to entry, which a lone list has not
    bool lonePlays;  // with a lone entry the load plays it (To end only rewinds it)
};

// Entries /m/0.wav .. /m/N-1.wav, each a second long; more media registered for the loads to add.
void ListOf(PlayerFixture& f, int n)
{
    for (int i = 0; i < n; ++i) f.AddEntry("/m/" + std::to_string(i) + ".wav", kLength);
    f.device.AddMedium("/m/opened.wav", {kLength});
    f.device.AddMedium("/m/dropped.wav", {kLength});
}

const LoadKind kLoads[] = {
    {"double-click",
     [](PlayerFixture& f, bool many) {
         f.playlist.SetItemIndex(many ? 1 : 0);
         PlayCurrentEntry(f.player);
     },
     false, false, true},
    {"Open", [](PlayerFixture& f, bool) { OpenFileCommand(f.player, "/m/opened.wav"); }, true, false, true},
    {"drop", [](PlayerFixture& f, bool) { DropFilesCommand(f.player, {"/m/dropped.wav"}); }, true, false, true},
    {"drops in turn",
     [](PlayerFixture& f, bool many) {
         if (many) {
             DropFilesInTurnCommand(f.player, {{"/m/opened.wav"}, {"/m/dropped.wav"}});
         } else {
             DropFilesInTurnCommand(f.player, {{}, {"/m/dropped.wav"}});
         }
     },
     true, false, true},
    {"To end",
     [](PlayerFixture& f, bool) {
         ToEndCommand(f.player);
         Tick(f);
     },
     false, false, false},
    {"Next", [](PlayerFixture& f, bool) { NextEntryCommand(f.player); }, false, true, true},
    {"Previous", [](PlayerFixture& f, bool) { PreviousEntryCommand(f.player); }, false, true, true},
};

TEST(LoadWhilePaused, TheTrackLoadedPlaysToItsEndAndTheListGoesOn)
{
    for (const LoadKind& load : kLoads) {
        for (const bool paused : {false, true}) {
            for (const bool gapless : {false, true}) {
                for (const bool many : {false, true}) {
                    SCOPED_TRACE(std::string(load.name) + (paused ? ", paused" : ", playing") +
                                 (gapless ? ", gapless" : ", stopping") + (many ? ", many" : ", lone"));
                    PlayerFixture f;
                    f.device.gapless = gapless;
                    ListOf(f, many ? 3 : 1);
                    f.playlist.SetItemIndex(0);
                    PlayCurrentEntry(f.player);
                    if (!many && load.adds) ClearPlaylist(f.playlist);
                    f.device.Advance(400);
                    Tick(f);
                    if (paused) {
                        PauseCommand(f.player);
                        Tick(f);
                        ASSERT_EQ(f.device.Mode(), MediaMode::Paused);
                    }
                    if (!many && load.steps) continue;

                    ASSERT_NO_THROW(load.load(f, many));
                    if (!many && !load.lonePlays) {
                        Tick(f);
                        EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
                        EXPECT_EQ(f.store.Position(), 0);
                        EXPECT_EQ(f.window.positionText, "00:00:00:00");
                        continue;
                    }
                    ASSERT_EQ(f.device.Mode(), MediaMode::Playing);
                    Tick(f);
                    // Two ends in a row: the list neither stops at the first nor at the one after.
                    for (int end = 0; end < 2; ++end) {
                        SCOPED_TRACE("end " + std::to_string(end));
                        const std::string playing = f.device.FileName();
                        const int index = f.playlist.ItemIndex();
                        PlayThrough(f, playing);
                        if (many) {
                            const int next = index + 2 <= f.playlist.Count() ? index + 1 : 0;
                            EXPECT_EQ(f.playlist.ItemIndex(), next);
                            EXPECT_EQ(f.device.FileName(), f.playlist.Path(next));
                            EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
                            EXPECT_LT(f.store.Position(), kLength / 2) << "the next entry plays from its start";
                        } else {
                            EXPECT_EQ(f.device.FileName(), playing);
                            EXPECT_EQ(f.device.Mode(), MediaMode::Stopped) << "a lone track rewinds at its end";
                            EXPECT_EQ(f.device.Position(), 0);
                            EXPECT_EQ(f.store.Position(), 0);
                            EXPECT_EQ(f.window.positionText, "00:00:00:00");
                            EXPECT_EQ(f.window.seekThumbLeft, 8);
                            break;
                        }
                    }
                }
            }
        }
    }
}

// A pause stays a pause: the flag a load clears is the track before's, not one the user sets on
// the track loaded.
TEST(LoadWhilePaused, APauseAfterTheLoadStillKeepsTheTrackWhereItIs)
{
    PlayerFixture f;
    ListOf(f, 3);
    f.playlist.SetItemIndex(0);
    PlayCurrentEntry(f.player);
    PauseCommand(f.player);
    f.playlist.SetItemIndex(1);
    PlayCurrentEntry(f.player);
    f.device.Advance(300);
    Tick(f);
    PauseCommand(f.player);
    for (int i = 0; i < 5; ++i) {
        f.device.Advance(300);
        Tick(f);
    }
    EXPECT_EQ(f.playlist.ItemIndex(), 1);
    EXPECT_EQ(f.device.Mode(), MediaMode::Paused);
    EXPECT_EQ(f.store.Position(), 300);
}

// A track so short that it ends before any tick has seen it playing has ended all the same.
TEST(ShortTrack, EndedBeforeAnyTickSawItPlayIsStillTheEnd)
{
    for (const bool gapless : {false, true}) {
        for (const int n : {1, 3}) {
            SCOPED_TRACE(std::string(gapless ? "gapless" : "stopping") + ", " + std::to_string(n) + " entries");
            PlayerFixture f;
            f.device.gapless = gapless;
            f.AddEntry("/m/blip.wav", 30);
            for (int i = 1; i < n; ++i) f.AddEntry("/m/" + std::to_string(i) + ".wav", kLength);
            f.playlist.SetItemIndex(0);
            PlayCurrentEntry(f.player);
            // Ended between the load and the first tick.
            f.device.Advance(40);
            Tick(f);
            Tick(f);
            if (n > 1) {
                EXPECT_EQ(f.playlist.ItemIndex(), 1);
                EXPECT_EQ(f.device.FileName(), "/m/1.wav");
                EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
            } else {
                EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
                EXPECT_EQ(f.device.Position(), 0);
                EXPECT_EQ(f.window.positionText, "00:00:00:00");
            }
        }
    }
}

}  // namespace
}  // namespace rorizu
