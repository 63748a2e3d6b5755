/*
 * Checks how an entry is dragged to another row: a press notes its y and the current entry, and
 * the release turns the distance into whole rows, moves the entry and clears the noted start. Each
 * entry is a single letter, so a list's order reads as one string. Fill builds the list from such
 * a string and Letters reads it back after the release, both on a PlayerFixture that carries the
 * playlist and the press state. The row arithmetic is also swept on its own through ReorderTarget.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "PlayerFixture.h"
#include "playback/PlaylistCommands.h"

namespace rorizu {
namespace {

using test::PlayerFixture;
using ::testing::IsEmpty;

// The playlist as a string of one-letter entries ("ACBDE"), read from the shown names; the paths
// are checked to be the same letters in the same order.
std::string Letters(const Playlist& playlist)
{
    std::string shown;
    for (int i = 0; i < playlist.Count(); ++i) {
        shown += playlist.Shown(i);
        // Names and paths are read separately, so a move that shifted only the names would still
        // give the right string; this check catches it. It does not stop the loop, so the full
        // order is still returned.
        EXPECT_EQ(playlist.Path(i), "/m/" + playlist.Shown(i)) << "the lists parted at " << i;
    }
    return shown;
}

// Pairs each shown letter with its path, "A" with "/m/A", as Letters expects. An empty string
// leaves the list empty.
void Fill(PlayerFixture& f, const std::string& letters)
{
    for (const char letter : letters) f.playlist.Append(std::string(1, letter), "/m/" + std::string(1, letter));
}

TEST(Reorder, MovesThePressedEntryByWholeRowsOfFifteenPixels)
{
    // Half a row is 7.5 px, so 7 px stays a click and 8 px is a row. B dragged 100 px moves (100 +
    // 7) / 15 = 7 rows, from 1 to 8, which is held to the last index, 4. With no current entry,
    // only a distance of at least one row raises the list error.
    const struct {
        const char* name;
        const char* list;
        int pressed;  // current entry at the press, -1 for none
        int dy;       // release y minus press y
        const char* after;
        bool listError;
    } cases[] = {
        {"B 20 px down", "ABCDE", 1, 20, "ACBDE", false},
        {"B 100 px down goes to the end", "ABCDE", 1, 100, "ACDEB", false},
        {"B 20 px up", "ABCDE", 1, -20, "BACDE", false},
        {"B 5 px down is a click", "ABCDE", 1, 5, "ABCDE", false},
        {"B not moved", "ABCDE", 1, 0, "ABCDE", false},
        {"7 px down", "ABCDE", 1, 7, "ABCDE", false},
        {"8 px down: one row", "ABCDE", 1, 8, "ACBDE", false},
        {"22 px down: one row", "ABCDE", 1, 22, "ACBDE", false},
        {"23 px down: two rows", "ABCDE", 1, 23, "ACDBE", false},
        {"7 px up", "ABCDE", 2, -7, "ABCDE", false},
        {"8 px up: one row", "ABCDE", 2, -8, "ACBDE", false},
        {"22 px up: one row", "ABCDE", 2, -22, "ACBDE", false},
        {"23 px up: two rows", "ABCDE", 2, -23, "CABDE", false},
        {"C far up goes to the start", "ABCDE", 2, -1000, "CABDE", false},
        {"D one row down to the end", "ABCDE", 3, 15, "ABCED", false},
        {"E far up", "ABCDE", 4, -400, "EABCD", false},
        {"first entry up", "ABCDE", 0, -8, "ABCDE", false},
        {"first entry far up", "ABCDE", 0, -1000, "ABCDE", false},
        {"last entry down", "ABCDE", 4, 8, "ABCDE", false},
        {"last entry far down", "ABCDE", 4, 1000, "ABCDE", false},
        {"two entries swapped down", "AB", 0, 15, "BA", false},
        {"two entries swapped up", "AB", 1, -15, "BA", false},
        {"lone entry", "A", 0, 60, "A", false},
        {"empty list, 8 px", "", -1, 8, "", true},
        {"empty list, 8 px up", "", -1, -8, "", true},
        {"empty list, a click", "", -1, 3, "", false},
        {"none current, 8 px", "ABCDE", -1, 8, "ABCDE", true},
        {"none current, 30 px up", "ABCDE", -1, -30, "ABCDE", true},
        {"none current, a click", "ABCDE", -1, -7, "ABCDE", false},
    };
    // Two starting points show that only the distance counts. With 97, a start left in place after
    // an error can also be told from one cleared to 0.
    for (const int pressY : {0, 97}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pressed at y " + std::to_string(pressY));
            PlayerFixture f;
            Fill(f, c.list);
            f.playlist.SetItemIndex(c.pressed);
            // Taken before the release, since afterwards the pressed index may hold another entry.
            const std::string moved = c.pressed >= 0 ? f.playlist.Shown(c.pressed) : "";

            ReorderPress(f.state, f.playlist, pressY);
            EXPECT_EQ(f.state.ReorderStartY, pressY);
            EXPECT_EQ(f.state.ReorderIndex, c.pressed);
            if (c.listError) {
                try {
                    ReorderRelease(f.state, f.playlist, pressY + c.dy);
                    ADD_FAILURE() << "no list error";
                } catch (const EListError& e) {
                    EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
                }
            } else {
                ReorderRelease(f.state, f.playlist, pressY + c.dy);
            }
            EXPECT_EQ(Letters(f.playlist), c.after);
            // A release that fails ends where it fails, before it clears the start; the next press
            // sets it afresh.
            EXPECT_EQ(f.state.ReorderStartY, c.listError ? pressY : 0);
            if (c.pressed >= 0) {
                // Stops the test here, as the next line would otherwise ask for the name at a
                // negative index.
                ASSERT_GE(f.playlist.ItemIndex(), 0);
                EXPECT_EQ(f.playlist.Shown(f.playlist.ItemIndex()), moved) << "the moved entry stays current";
                // The letters differ, so the place of the moved one in the expected string is its
                // index: B in "ACDEB" is 4.
                EXPECT_EQ(f.playlist.ItemIndex(), static_cast<int>(std::string(c.after).find(moved)));
            } else {
                EXPECT_EQ(f.playlist.ItemIndex(), -1);
            }
            // Reordering must not reach the device, so whatever is playing goes on undisturbed.
            EXPECT_THAT(f.device.calls, IsEmpty());
        }
    }
}

TEST(Reorder, TargetIsThePressedIndexPlusRoundedRowsWithinTheList)
{
    // The moved entry's landing index, for every press and distance on lists of one to six entries.
    for (int count = 1; count <= 6; ++count) {
        for (int index = 0; index < count; ++index) {
            // 120 px is eight rows, more than the longest list here, so every starting index runs
            // past both ends.
            for (int dy = -120; dy <= 120; ++dy) {
                const int rows = static_cast<int>((dy + (dy >= 0 ? 7 : -7)) / 15);  // |dy| % 15 is never 7.5
                int expected = index + rows;
                expected = expected < 0 ? 0 : (expected > count - 1 ? count - 1 : expected);
                ASSERT_EQ(ReorderTarget(index, dy, count), expected)
                    << "count " << count << ", index " << index << ", dy " << dy;
            }
        }
    }
}

// The release moves the entry noted at the press, not the one current by then: 20 px takes B from
// 1 to 2, while D stays current at 3.
TEST(Reorder, AnEntryPlayedInBetweenStaysCurrentWhenAnotherIsMoved)
{
    // The tick may move the current entry on between the press and the release.
    PlayerFixture f;
    Fill(f, "ABCDE");
    f.playlist.SetItemIndex(1);
    ReorderPress(f.state, f.playlist, 40);
    f.playlist.SetItemIndex(3);
    ReorderRelease(f.state, f.playlist, 60);
    EXPECT_EQ(Letters(f.playlist), "ACBDE");
    EXPECT_EQ(f.playlist.Shown(f.playlist.ItemIndex()), "D");
}

TEST(Reorder, ReleaseWithoutAPressOfItsOwnMeasuresFromZero)
{
    PlayerFixture f;
    Fill(f, "ABCDE");
    f.playlist.SetItemIndex(0);
    ReorderPress(f.state, f.playlist, 50);
    ReorderRelease(f.state, f.playlist, 52);  // a click: nothing moves
    // The start is now 0, so y 16 counts as (16 + 7) / 15 = 1 row and A goes from 0 to 1.
    ReorderRelease(f.state, f.playlist, 16);  // 16 px below the reset start: one row
    EXPECT_EQ(Letters(f.playlist), "BACDE");
    EXPECT_EQ(f.state.ReorderStartY, 0);
}

}  // namespace
}  // namespace rorizu
