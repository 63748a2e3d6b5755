#include <gtest/gtest.h>

#include "platform/SoundFlow.h"

// Whether the sound that reaches the sink keeps up with real time, as a stream's caption reads it:
// buffers of 20 ms arriving at a given pace for two seconds, then read at once or a while later.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

TEST(SoundFlow, KeepsUpOnlyWhileTheSoundComesAtLeastAsFastAsItPlays)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds every;  // one 20 ms buffer this often
        std::chrono::milliseconds readAfter;
        bool keepsUp;
        int fill;  // the caption's percentage: the window's sound against the 800 ms it must hold
    };
    const Case cases[] = {
        {"real time", 20ms, 0ms, true, 100},
        {"twice as fast", 10ms, 0ms, true, 100},
        {"a little slow, within the margin", 24ms, 0ms, true, 100},
        // The last second holds the 12 buffers that came after its start: 240 ms.
        {"a quarter of real time", 80ms, 0ms, false, 30},
        {"real time, then nothing for a second and a half", 20ms, 1500ms, false, 0},
        {"real time, then nothing for a tenth of a second", 20ms, 100ms, true, 100},
        // 0.9 s of the window past the last buffer: the 5 that came in its first tenth, 100 ms.
        {"real time, then nothing for nine tenths of a second", 20ms, 900ms, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundFlow flow;
        const auto start = SoundFlow::Clock::time_point{} + 100s;
        auto at = start;
        for (; at < start + 2s; at += c.every) flow.Take(20ms, at);
        EXPECT_EQ(flow.KeepsUp(at + c.readAfter), c.keepsUp);
        EXPECT_EQ(flow.FillPercent(at + c.readAfter), c.fill);
        flow.Clear();
        EXPECT_EQ(flow.FillPercent(at), 0);
        EXPECT_FALSE(flow.KeepsUp(at));
    }
}

}  // namespace
}  // namespace rorizu
