/*
 * Checks three small rules by direct calls, with no player or device behind them: the name shown
 * for a path, the clamping store of position and maximum, and rounding with ties to even. The
 * store test is one running sequence on a single object, so its expectations depend on the writes
 * before them.
 */
#include <gtest/gtest.h>

#include "playback/PositionStore.h"
#include "playback/Rounding.h"
#include "playback/ShownName.h"

namespace rorizu {
namespace {

TEST(ShownName, TakesTheTextAfterTheLastSeparatorOfEitherKind)
{
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"C:\\Music\\song.mp3", "song.mp3"},
        {"song.mp3", "song.mp3"},
        {"C:\\Music\\", ""},
        {"", ""},
        {"/home/u/Music/a.mp3", "a.mp3"},
        {"/home/u/Music/", ""},
        {"/home/u\\mixed/b.wav", "b.wav"},
        {"/x/y\\z.mid", "z.mid"},
        {"01: Intro.mp3", "01: Intro.mp3"},
        {"/m/\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3", "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3"},
        {"/m/\xFF\xC0.wav", "\xFF\xC0.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownName(c.path), c.shown) << c.path;

    // A playlist line of megabytes shows the start of its name, whatever follows.
    const std::string longName = "b" + std::string(10'000'000, 'x') + ".mp3";
    // The cut counts from the start of the name, not of the path: the folder part goes first, then
    // kShownNameBytes bytes are kept.
    EXPECT_EQ(ShownName("/a\\" + longName), longName.substr(0, kShownNameBytes));
    EXPECT_EQ(ShownName(longName + "/"), "");
}

TEST(PositionStore, ClampsEveryWriteIntoZeroToMaximum)
{
    PositionStore store;
    EXPECT_EQ(store.Max(), 10);
    EXPECT_EQ(store.Position(), 0);

    store.SetMax(20000);
    store.SetPosition(25000);
    EXPECT_EQ(store.Position(), 20000);
    store.SetPosition(-5);
    EXPECT_EQ(store.Position(), 0);

    store.SetPosition(8000);
    store.SetMax(-1);
    EXPECT_EQ(store.Max(), 20000) << "a maximum below the minimum is ignored";
    EXPECT_EQ(store.Position(), 8000);
    // A lower maximum pulls the position down with it, here from 8000 to 5000.
    store.SetMax(5000);
    EXPECT_EQ(store.Max(), 5000);
    EXPECT_EQ(store.Position(), 5000);
    store.SetMax(0);
    EXPECT_EQ(store.Position(), 0);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(RoundHalfEven(37.5), 38);
    EXPECT_EQ(RoundHalfEven(42.5), 42);
    EXPECT_EQ(RoundHalfEven(32767.5), 32768);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
    // 20.5 and 14.5 go down to the even 20 and 14, while 21.5 goes up to 22.
    EXPECT_EQ(HalfRounded(41), 20);
    EXPECT_EQ(HalfRounded(29), 14);
    EXPECT_EQ(HalfRounded(43), 22);
}

}  // namespace
}  // namespace rorizu
