/*
 * Plays short generated tones through the window fixture and changes or removes their files on
 * disk while the playlist still lists them. The parameterised test applies one change from
 * Changes() to the playing track and follows the playlist through a second round; two further
 * tests delete upcoming entries, or the whole list. Each drops its files, waits for the device's
 * position to move, and only then touches the disk. Results are read from the window's error list,
 * the playlist index and the device.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <functional>

#include "Driving.h"
#include "TestFiles.h"
#include "ui/TickPacer.h"

namespace rorizu::test {
namespace {

namespace fs = std::filesystem;

struct Change {
    std::string name;
    // Gets the directory for any scratch file it needs and the path of the track being played,
    // which it changes or removes.
    std::function<void(const TempDir&, const std::string& playing)> apply;
};

std::vector<Change> Changes()
{
    return {
        {"deleted", [](const TempDir&, const std::string& p) { fs::remove(p); }},
        {"replaced_by_rename",
         [](const TempDir& d, const std::string& p) {
             // On Linux a rename swaps the name only: a handle already open keeps reading the old
             // data, while the next open by path finds the new tone.
             const std::string other = WriteToneWav(d, "other.wav", 700, 880);
             fs::rename(other, p);
         }},
        {"overwritten_in_place_by_an_mp3",
         [](const TempDir&, const std::string& p) { WriteBytes(p, ReadBytes(Fixture("cbr.mp3"))); }},
        {"overwritten_in_place_by_a_longer_wav",
         [](const TempDir&, const std::string& p) { WriteBytes(p, ToneWavBytes(4000, 880)); }},
        {"cut_to_nothing_in_place", [](const TempDir&, const std::string& p) { fs::resize_file(p, 0); }},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Change.
void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

class FileChangedWhilePlaying : public ::testing::TestWithParam<Change> {};

TEST_P(FileChangedWhilePlaying, AtMostOneErrorAndThePlaylistGoesOn)
{
    TempDir dir;
    const std::string playing = WriteToneWav(dir, "playing.wav", 2000, 330);
    const std::string next = WriteToneWav(dir, "next.wav", 500, 550);
    WindowFixture w(true);
    w.form1().FormDropFiles({playing, next});
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 300; }, kBoundMs));

    GetParam().apply(dir, playing);
    EXPECT_TRUE(PumpUntil([&] { return w.app->playlist.ItemIndex() == 1 && IsPlaying(w, next); }, kBoundMs))
        << "the changed track ended one way or another and the next one plays";
    EXPECT_LE(w.errors.size(), 1) << Joined(w.errors);
    // Either 0 or 1 here, so the second round may bring the total to 1 or 2 at most.
    const int errorsAfterFirstRound = static_cast<int>(w.errors.size());

    // Round again: the changed entry is met afresh by the advance, which gets past it either way (an
    // entry that fails is passed at once, so it may be current for less than a look).
    EXPECT_TRUE(PumpUntil([&] { return w.app->playlist.ItemIndex() == 0 || w.errors.size() > errorsAfterFirstRound; },
                          kBoundMs));
    // Relies on the wait before it: entry 1 was already playing from the first round and would
    // satisfy this at once.
    EXPECT_TRUE(PumpUntil([&] { return w.app->playlist.ItemIndex() == 1 && IsPlaying(w, next); }, kBoundMs));
    EXPECT_LE(w.errors.size(), errorsAfterFirstRound + 1) << Joined(w.errors);
    EXPECT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{playing, next}));
    // The position must stay within the track's range even when the file's length changed
    // underneath it.
    EXPECT_GE(w.app->store.Position(), 0);
    EXPECT_LE(w.app->store.Position(), w.app->store.Max());
}

// The name generator's results become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, FileChangedWhilePlaying, ::testing::ValuesIn(Changes()),
                         [](const auto& in) { return in.param.name; });

TEST(FileChanged, AnEntryThatDisappearsBeforeTheAdvanceIsToldOnceAndSkipped)
{
    TempDir dir;
    const std::string first = WriteToneWav(dir, "first.wav", 600, 330);
    const std::string doomed = WriteToneWav(dir, "doomed.wav", 600, 440);
    const std::string third = WriteToneWav(dir, "third.wav", 600, 550);
    WindowFixture w(true);
    w.form1().FormDropFiles({first, doomed, third});
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 100; }, kBoundMs));

    fs::remove(doomed);
    EXPECT_TRUE(PumpUntil([&] { return w.app->playlist.ItemIndex() == 2 && IsPlaying(w, third); }, kBoundMs));
    ASSERT_EQ(w.errors.size(), 1) << Joined(w.errors);
    EXPECT_FALSE(w.errors[0].trimmed().isEmpty());
    // This generic text would mean that the user got no actual reason.
    EXPECT_NE(w.errors[0], QStringLiteral("Unknown error code."));
    EXPECT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{first, doomed, third})) << "the entry stays listed";
}

TEST(FileChanged, APlaylistOfOnlyVanishedEntriesIsTriedOnceRoundThenLeftAlone)
{
    TempDir dir;
    const std::string first = WriteToneWav(dir, "first.wav", 400, 330);
    const std::string second = WriteToneWav(dir, "second.wav", 400, 440);
    const std::string third = WriteToneWav(dir, "third.wav", 400, 550);
    WindowFixture w(true);
    w.form1().FormDropFiles({first, second, third});
    ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 100; }, kBoundMs));

    for (const auto& path : {first, second, third}) fs::remove(path);
    // The playing one ends from its open handle; the three entries then fail one after another.
    ASSERT_TRUE(PumpUntil([&] { return w.errors.size() >= 3; }, kBoundMs)) << Joined(w.errors);
    // Created after the third error, so it counts only ticks from the quiet period.
    TickCounter counter(w);
    // Two idle intervals plus 500 ms of slack leave room for the two ticks expected below.
    Pump(2 * TickPacer::kIdleIntervalMs + 500);
    EXPECT_GE(counter.ticks(), 2) << "the tick still runs, at the pace of a player at rest";
    EXPECT_EQ(w.errors.size(), 3) << "once round, then quiet: " << Joined(w.errors);
    EXPECT_FALSE(Device(w).IsOpen());

    // A good file brings it back.
    const std::string fresh = WriteToneWav(dir, "fresh.wav", 400, 660);
    OpenFile(w, fresh);
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, fresh); }, kBoundMs));
    EXPECT_EQ(w.errors.size(), 3) << Joined(w.errors);
}

}  // namespace
}  // namespace rorizu::test
