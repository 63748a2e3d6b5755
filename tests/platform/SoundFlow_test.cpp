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
    };
    const Case cases[] = {
        {"real time", 20ms, 0ms, true},
        {"twice as fast", 10ms, 0ms, true},
        {"a little slow, within the margin", 24ms, 0ms, true},
        {"a quarter of real time", 80ms, 0ms, false},
        {"real time, then nothing for a second and a half", 20ms, 1500ms, false},
        {"real time, then nothing for a tenth of a second", 20ms, 100ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundFlow flow;
        const auto start = SoundFlow::Clock::time_point{} + 100s;
        auto at = start;
        for (; at < start + 2s; at += c.every) flow.Take(20ms, at);
        EXPECT_EQ(flow.KeepsUp(at + c.readAfter), c.keepsUp);
        flow.Clear();
        EXPECT_FALSE(flow.KeepsUp(at));
    }
}

}  // namespace
}  // namespace rorizu
