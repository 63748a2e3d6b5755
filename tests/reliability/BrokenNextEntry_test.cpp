#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Driving.h"
#include "TestFiles.h"

// A broken file right after a good one in the list, as `rorizu a.wav notmedia.mp3 c.wav` gives
// it: the good one is handed the next file early, for the gapless advance, and what goes wrong with
// that file must stay that file's.

namespace rorizu::test {
namespace {

struct BrokenEntry {
    const char* what;
    std::function<std::string(const TempDir&)> make;
};

TEST(BrokenNextEntry, TheTrackBeforeItPlaysToItsEndOneBoxNamesItAndTheListGoesOn)
{
    const BrokenEntry entries[] = {
        {"a text file named as an MP3",
         [](const TempDir& d) {
             const std::string path = d / "notmedia.mp3";
             WriteBytes(path, std::vector<char>(55, 'x'));
             return path;
         }},
        {"an empty file",
         [](const TempDir& d) {
             const std::string path = d / "empty.wav";
             WriteBytes(path, {});
             return path;
         }},
    };
    for (const BrokenEntry& entry : entries) {
        // A short track is read to its end at once, so the next one is handed over at its start.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(entry.what) + ", round " + std::to_string(round));
            TempDir dir;
            const std::string first = WriteToneWav(dir, "a.wav", 1500, 330);
            const std::string broken = entry.make(dir);
            const std::string third = WriteToneWav(dir, "c.wav", 1500, 550);
            WindowFixture w(true);
            auto& device = Device(w);
            w.form1().OpenFiles({first, broken, third});
            ASSERT_TRUE(PumpUntil([&] { return IsPlaying(w, first); }, kBoundMs)) << Joined(w.errors);

            // Read as the tick reads it: the first track is never found at rest before its end.
            std::int32_t stoppedAt = -1;
            const bool reachedThird = PumpUntil(
                [&] {
                    if (device.IsOpen() && device.FileName() == first && device.Mode() != MediaMode::Playing &&
                        stoppedAt < 0) {
                        stoppedAt = device.Position();
                    }
                    return IsPlaying(w, third);
                },
                kBoundMs);
            ASSERT_TRUE(reachedThird) << "the list went on to the third entry; errors: " << Joined(w.errors);
            EXPECT_TRUE(stoppedAt < 0 || stoppedAt >= 1500 - 50) << "the first track stopped at " << stoppedAt;
            ASSERT_EQ(w.errors.size(), 1) << Joined(w.errors);
            EXPECT_TRUE(w.errors[0].contains(QString::fromStdString(broken))) << Joined(w.errors);
        }
    }
}

}  // namespace
}  // namespace rorizu::test
