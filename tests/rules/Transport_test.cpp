/*
 * Checks the transport commands for their effect on four things at once: the device's mode and
 * position, the store, the flags in the player state, and the exact list of device calls. Tables
 * of commands run in three situations: no track loaded, a track loaded, and a track whose open
 * failed. In the first a guard turns the command away before it changes anything; in the last the
 * guard lets it through and the device raises the error. The hold buttons only set flags, and the
 * CD tray needs no track at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "playback/TrackLoading.h"
#include "playback/Transport.h"

namespace rorizu {
namespace {

using test::FakeCdSender;
using test::PlayerFixture;
using ::testing::ElementsAreArray;
using Calls = std::vector<std::string>;

constexpr std::int32_t kLength = 10000;
// Neither 0 nor the length, so that a rewind, a jump to the end and an untouched position all look
// different.
constexpr std::int32_t kWhere = 4000;  // where the track stands before the command

enum class Start { Stopped, Playing, Paused };

// A 10 s track loaded and standing at 4 s in the given mode, the store following it.
void LoadAt(PlayerFixture& f, Start start)
{
    f.device.AddMedium("/m/a.mp3", {kLength});
    LoadTrack(f.player, "/m/a.mp3");
    f.store.SetMax(kLength);
    if (start == Start::Stopped) {
        f.device.SetPosition(kWhere);
    } else {
        // Plays and lets the time run instead of seeking, because a seek leaves the device at
        // rest.
        f.device.Play();
        f.device.Advance(kWhere);
        if (start == Start::Paused) f.device.Pause();
    }
    f.store.SetPosition(kWhere);
    f.device.calls.clear();
}

// Holds a plain function or a lambda alike, which lets KeyToggle, with its extra character, stand
// in the same table.
struct Command {
    const char* name;
    std::function<void(Player&)> run;
};

const Command kEveryGuardedCommand[] = {
    {"Play", PlayCommand},
    {"Stop", StopCommand},
    {"Pause", PauseCommand},
    {"Back pressed", BackPressed},
    {"Back released", BackReleased},
    {"Forward pressed", ForwardPressed},
    {"Forward released", ForwardReleased},
    {"To start", ToStartCommand},
    {"To end", ToEndCommand},
    {"key p", [](Player& p) { KeyToggle(p, U'p'); }},
    {"key section sign", [](Player& p) { KeyToggle(p, U'\u00A7'); }},
    {"key ze", [](Player& p) { KeyToggle(p, U'\u0437'); }},
};

// Runs the 12 commands twice. With the flags at 0 alone, a command that wrongly cleared one would
// go unseen; with 1 alone, one that wrongly set it.
TEST(Transport, WithNoTrackLoadedEveryCommandLeavesEverythingAsItWas)
{
    // Once with every flag clear and once with every flag set, so neither a set nor a clear slips by.
    for (const int flag : {0, 1}) {
        for (const auto& command : kEveryGuardedCommand) {
            SCOPED_TRACE(std::string(command.name) + " with the flags at " + std::to_string(flag));
            PlayerFixture f;
            f.state.UserPaused = f.state.ScanBackHeld = f.state.ScanForwardHeld = flag;
            // A position other than 0, so a rewind of the store would show.
            f.store.SetPosition(7);
            EXPECT_NO_THROW(command.run(f.player));
            EXPECT_TRUE(f.device.calls.empty());
            EXPECT_EQ(f.state.UserPaused, flag);
            EXPECT_EQ(f.state.ScanBackHeld, flag);
            EXPECT_EQ(f.state.ScanForwardHeld, flag);
            EXPECT_EQ(f.store.Position(), 7);
            EXPECT_EQ(f.store.Max(), 10);
        }
    }
}

// The modes after a seek follow from the device coming to rest on SetPosition: To start sends Play
// afterwards if the track was playing, and must read the mode before the seek to know it. A paused
// track ends up stopped at 0. To end never resumes, so it rests at the length even when the track
// was playing.
TEST(Transport, EachCommandActsOnTheDeviceTheStoreAndTheFlags)
{
    const struct {
        const char* name;
        Start start;
        // Set apart from userPausedBefore because the device's mode and the flag can disagree:
        // Stop is tried with the flag set on a playing track and clear on a paused one.
        int userPausedBefore;
        std::function<void(Player&)> run;
        MediaMode mode;
        std::int32_t devicePosition, storePosition;
        int userPaused;
        // The complete list in order. For Stop it fixes that the device is halted before it is
        // rewound.
        Calls calls;
    } cases[] = {
        {"Play from rest clears the pause flag",
         Start::Stopped,
         1,
         PlayCommand,
         MediaMode::Playing,
         kWhere,
         kWhere,
         0,
         {"Play"}},
        {"Play resumes a paused track where it stands",
         Start::Paused,
         1,
         PlayCommand,
         MediaMode::Playing,
         kWhere,
         kWhere,
         0,
         {"Play"}},
        {"Stop rewinds and leaves the pause flag",
         Start::Playing,
         1,
         StopCommand,
         MediaMode::Stopped,
         0,
         0,
         1,
         {"Stop", "SetPosition 0"}},
        {"Stop of a paused track rewinds it",
         Start::Paused,
         0,
         StopCommand,
         MediaMode::Stopped,
         0,
         0,
         0,
         {"Stop", "SetPosition 0"}},
        {"Pause pauses a playing track and sets the flag",
         Start::Playing,
         0,
         PauseCommand,
         MediaMode::Paused,
         kWhere,
         kWhere,
         1,
         {"Pause"}},
        {"Pause again resumes and clears the flag",
         Start::Paused,
         1,
         PauseCommand,
         MediaMode::Playing,
         kWhere,
         kWhere,
         0,
         {"Pause"}},
        {"Pause while stopped sets the flag",
         Start::Stopped,
         0,
         PauseCommand,
         MediaMode::Stopped,
         kWhere,
         kWhere,
         1,
         {"Pause"}},
        {"To start while playing plays from 0",
         Start::Playing,
         0,
         ToStartCommand,
         MediaMode::Playing,
         0,
         0,
         0,
         {"SetPosition 0", "Play"}},
        {"To start while paused rests at 0",
         Start::Paused,
         1,
         ToStartCommand,
         MediaMode::Stopped,
         0,
         0,
         1,
         {"SetPosition 0"}},
        {"To start while stopped rests at 0",
         Start::Stopped,
         0,
         ToStartCommand,
         MediaMode::Stopped,
         0,
         0,
         0,
         {"SetPosition 0"}},
        {"To end seeks to the length and stays at rest",
         Start::Playing,
         0,
         ToEndCommand,
         MediaMode::Stopped,
         kLength,
         kLength,
         0,
         {"SetPosition 10000"}},
        {"To end leaves the pause flag",
         Start::Paused,
         1,
         ToEndCommand,
         MediaMode::Stopped,
         kLength,
         kLength,
         1,
         {"SetPosition 10000"}},
        {"key p pauses a playing track",
         Start::Playing,
         0,
         [](Player& p) { KeyToggle(p, U'p'); },
         MediaMode::Paused,
         kWhere,
         kWhere,
         1,
         {"Pause"}},
        {"key p plays a paused track",
         Start::Paused,
         1,
         [](Player& p) { KeyToggle(p, U'p'); },
         MediaMode::Playing,
         kWhere,
         kWhere,
         0,
         {"Play"}},
        {"section sign plays a stopped track",
         Start::Stopped,
         1,
         [](Player& p) { KeyToggle(p, U'\u00A7'); },
         MediaMode::Playing,
         kWhere,
         kWhere,
         0,
         {"Play"}},
        {"section sign pauses a playing track",
         Start::Playing,
         0,
         [](Player& p) { KeyToggle(p, U'\u00A7'); },
         MediaMode::Paused,
         kWhere,
         kWhere,
         1,
         {"Pause"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        LoadAt(f, c.start);
        // Written by hand, since LoadAt drives the device directly and so leaves the flag alone.
        f.state.UserPaused = c.userPausedBefore;
        c.run(f.player);
        EXPECT_EQ(f.device.Mode(), c.mode);
        EXPECT_EQ(f.device.Position(), c.devicePosition);
        EXPECT_EQ(f.store.Position(), c.storePosition);
        EXPECT_EQ(f.store.Max(), kLength);
        EXPECT_EQ(f.state.UserPaused, c.userPaused);
        EXPECT_THAT(f.device.calls, ElementsAreArray(c.calls));
        EXPECT_EQ(f.state.ScanBackHeld + f.state.ScanForwardHeld, 0);
    }
}

// Pause sends the same device call both ways, so the flag must follow what that call does: set
// when it halts the track, clear when it resumes it. Of the two advances of 500 ms just the second
// counts, giving 4500.
TEST(Transport, PauseTwiceThenPlayResumesWithTheFlagClearEveryTime)
{
    PlayerFixture f;
    LoadAt(f, Start::Playing);
    PauseCommand(f.player);
    f.device.Advance(500);  // a paused device does not move
    PauseCommand(f.player);
    EXPECT_EQ(f.state.UserPaused, 0) << "a resume with the button must not leave the track flagged as paused";
    f.device.Advance(500);
    EXPECT_EQ(f.device.Position(), kWhere + 500);
    PauseCommand(f.player);
    PlayCommand(f.player);
    EXPECT_EQ(f.state.UserPaused, 0);
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    EXPECT_EQ(f.device.Position(), kWhere + 500) << "Play after a pause goes on from the paused place";
}

// The two flags are independent: with both buttons held, releasing Back must leave Forward held.
// The commands do not look at the device, hence the same outcome from all three starting modes.
TEST(Transport, HoldButtonsFollowPressAndReleaseWhateverTheDeviceDoes)
{
    for (const Start start : {Start::Stopped, Start::Playing, Start::Paused}) {
        SCOPED_TRACE(static_cast<int>(start));
        PlayerFixture f;
        LoadAt(f, start);
        // Read after the setup, so the last check compares with the mode the track really had.
        const MediaMode before = f.device.Mode();
        BackPressed(f.player);
        EXPECT_EQ(f.state.ScanBackHeld, 1);
        EXPECT_EQ(f.state.ScanForwardHeld, 0);
        ForwardPressed(f.player);
        EXPECT_EQ(f.state.ScanForwardHeld, 1);
        BackReleased(f.player);
        EXPECT_EQ(f.state.ScanBackHeld, 0);
        EXPECT_EQ(f.state.ScanForwardHeld, 1);
        ForwardReleased(f.player);
        EXPECT_EQ(f.state.ScanForwardHeld, 0);
        EXPECT_TRUE(f.device.calls.empty()) << "the scan itself belongs to the tick";
        EXPECT_EQ(f.device.Mode(), before);
    }
}

// Fixes the order of steps inside each command. Play clears the flag and then calls the device, so
// the flag is 0 when the error comes; Pause calls the device first, so the flag keeps its value
// both ways. Stop and To start reach the store only after the device. To end has an empty call
// list, because it fails before it gets to the seek.
TEST(Transport, AfterAFailedOpenEachCommandStopsAtTheDeviceKeepingWhatItDidBefore)
{
    const struct {
        const char* name;
        std::function<void(Player&)> run;
        int userPausedBefore;
        int userPausedAfter;
        Calls calls;
    } cases[] = {
        {"Play has cleared the pause flag", PlayCommand, 1, 0, {"Play"}},
        {"Pause has not set it", PauseCommand, 0, 0, {"Pause"}},
        {"Pause has not cleared it either", PauseCommand, 1, 1, {"Pause"}},
        {"key p acts as Play", [](Player& p) { KeyToggle(p, U'p'); }, 1, 0, {"Play"}},
        {"Stop leaves the store", StopCommand, 1, 1, {"Stop"}},
        {"To start leaves the store", ToStartCommand, 0, 0, {"SetPosition 0"}},
        {"To end changes nothing", ToEndCommand, 1, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        LoadAt(f, Start::Playing);
        // The failed load closes the first track but leaves the store, which is why the position
        // of 4 s and the maximum of 10 s are expected below.
        EXPECT_THROW(LoadTrack(f.player, "/m/missing.mp3"), EMCIDeviceError);
        ASSERT_TRUE(f.player.TrackLoaded());
        ASSERT_FALSE(f.device.IsOpen());
        f.state.UserPaused = c.userPausedBefore;
        f.device.calls.clear();
        // Caught by hand to compare the message as well as the type; the failure line reports a
        // command that returned normally.
        try {
            c.run(f.player);
            ADD_FAILURE() << "no error raised";
        } catch (const EMCIDeviceError& e) {
            EXPECT_STREQ(e.what(), kNoDeviceOpen);
        }
        EXPECT_EQ(f.state.UserPaused, c.userPausedAfter);
        EXPECT_EQ(f.store.Position(), kWhere);
        EXPECT_EQ(f.store.Max(), kLength);
        EXPECT_THAT(f.device.calls, ElementsAreArray(c.calls));
    }
}

// No track was opened before here, yet the failed load is enough to pass the guard. As pressing
// and releasing touch flags only, there is no device call that could raise.
TEST(Transport, AfterAFailedOpenTheHoldButtonsStillWorkWithoutError)
{
    PlayerFixture f;
    EXPECT_THROW(LoadTrack(f.player, "/m/missing.mp3"), EMCIDeviceError);
    f.device.calls.clear();
    EXPECT_NO_THROW(BackPressed(f.player));
    EXPECT_NO_THROW(ForwardPressed(f.player));
    EXPECT_EQ(f.state.ScanBackHeld + f.state.ScanForwardHeld, 2);
    EXPECT_NO_THROW(BackReleased(f.player));
    EXPECT_NO_THROW(ForwardReleased(f.player));
    EXPECT_EQ(f.state.ScanBackHeld + f.state.ScanForwardHeld, 0);
    EXPECT_TRUE(f.device.calls.empty());
}

// The track is playing, so a character that toggles shows as Paused with the flag set and exactly
// one call. The neighbours of the section sign on both sides are refused.
TEST(Transport, OnlyLowerCasePZeAndTheSectionSignToggle)
{
    const struct {
        // Must be compared at its full width. U+0170 cut to 8 bits and U+10070 cut to 16 bits both
        // leave 0x70, the code of 'p', and would toggle by mistake.
        char32_t character;
        bool toggles;
    } cases[] = {
        {U'p', true},
        {U'\u00A7', true},
        {U'P', false},
        {U'\u0437', true},   // the Cyrillic letter on the same key, lower case
        {U'\u0417', false},  // and upper case
        {U'\u043F', false},  // Cyrillic "p" sound
        {U' ', false},
        {U'\u00A6', false},
        {U'\u00A8', false},
        {U'\u0170' /* 'p' + 0x100 */, false},
        {U'\U00010070' /* 'p' + 0x10000 */, false},
        {U'\0', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.character));
        PlayerFixture f;
        LoadAt(f, Start::Playing);
        KeyToggle(f.player, c.character);
        EXPECT_EQ(f.device.Mode(), c.toggles ? MediaMode::Paused : MediaMode::Playing);
        EXPECT_EQ(f.state.UserPaused, c.toggles ? 1 : 0);
        EXPECT_EQ(f.device.calls.size(), c.toggles ? 1u : 0u);
    }
}

// The state flag alone decides the next command: it flips on each press whatever the sender
// returns, so four presses give 1, 0, 1, 0 for each answer.
TEST(CdTray, AlternatesOpenAndClosedWhateverTheDriveAnswers)
{
    for (const int answer : {0, 1, -1}) {
        SCOPED_TRACE(answer);
        PlayerFixture f;  // no track loaded: the tray works all the same
        FakeCdSender cd;
        cd.result = answer;
        // Collects the flag after each press, so that the whole sequence is checked and not just
        // its last value.
        std::vector<int> flags;
        for (int press = 0; press < 4; ++press) {
            CdTrayCommand(f.state, cd);
            flags.push_back(f.state.CdDoorOpen);
        }
        EXPECT_THAT(cd.sent, ElementsAreArray({std::string(kCdDoorOpen), std::string(kCdDoorClosed),
                                               std::string(kCdDoorOpen), std::string(kCdDoorClosed)}));
        EXPECT_THAT(flags, ElementsAreArray({1, 0, 1, 0}));
        // Spelled out here because comparing with the constants alone would still pass if their
        // text changed.
        EXPECT_EQ(cd.sent.front(), "Set cdaudio door open wait");
        EXPECT_EQ(cd.sent.back(), "Set cdaudio door closed wait");
        EXPECT_TRUE(f.device.calls.empty());
    }
}

}  // namespace
}  // namespace rorizu
