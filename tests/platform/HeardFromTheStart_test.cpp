#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "PrivatePulse.h"
#include "SampleRecorder.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// The position read in a file's first seconds, against what the sound server plays. A null sink at
// rest sleeps with a long latency: a stream started then is played a second and more late, while
// the server's timing of it runs from the moment it was started. A file whose frames count their
// own numbers, recorded at the sink's monitor (the recording starts with the stream, as the sink
// wakes for both), tells which frame was heard at each read.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::FixturesDir;
using test::ScopedEnv;
using test::WaitUntil;

constexpr double kFramesPerMs = 44.1;
// One playing tick: how far ahead of the sound the position may run.
constexpr double kTickMs = 40;
// The recording hands its frames over in blocks of 10 ms, so what it holds at a read was heard up
// to a block or two before.
constexpr double kRecordingMs = 20;

struct Read {
    double atMs;           // since Play
    std::size_t recorded;  // frames the monitor had recorded when the device was read
    std::int32_t position;
};

std::uint32_t CountOf(const test::Frame& f)
{
    return static_cast<std::uint16_t>(f.left) | (std::uint32_t{static_cast<std::uint16_t>(f.right)} << 16);
}

// The frame last heard before `recorded` frames had been recorded, counting only what was recorded
// from `from` on; 0 while the file was not heard yet.
std::uint32_t HeardBefore(const std::vector<test::Frame>& frames, std::size_t from, std::size_t recorded)
{
    for (std::size_t i = recorded; i-- > from;) {
        if (const std::uint32_t count = CountOf(frames[i]); count > 0) return count;
    }
    return 0;
}

TEST(HeardFromTheStart, ThePositionNeverRunsAheadOfTheSoundWhenTheServerStartsItLate)
{
    test::PrivatePulse pulse;
    if (!pulse.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // Nothing on the sink for a while: it goes to rest.
        std::this_thread::sleep_for(2500ms);
        test::SampleRecorder recorder;
        ASSERT_EQ(recorder.error(), "");
        GstMediaDevice device;
        device.SetFileName(FixturesDir() + "/counting.wav");
        device.Open();
        const std::size_t before = recorder.FrameCount();
        const auto played = std::chrono::steady_clock::now();
        device.Play();
        std::vector<Read> reads;
        // Read as a tick would, more often; until the file has been heard for a second.
        WaitUntil(
            [&] {
                device.Pump();
                const double at =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - played).count();
                reads.push_back({at, recorder.FrameCount(), device.Position()});
                std::this_thread::sleep_for(5ms);
                return reads.back().position >= 1500;
            },
            20s);
        const std::vector<test::Frame> frames = recorder.Frames();
        device.Close();

        double worst = -1e9;
        const Read* worstRead = nullptr;
        std::uint32_t heardLast = 0;
        for (const Read& r : reads) {
            const std::uint32_t heard = HeardBefore(frames, before, r.recorded);
            const double ahead = r.position - heard / kFramesPerMs;
            if (ahead > worst) {
                worst = ahead;
                worstRead = &r;
            }
            heardLast = heard;
        }
        ASSERT_NE(worstRead, nullptr);
        ASSERT_GT(heardLast, 0u) << "the file was never heard";
        const auto firstHeard = std::find_if(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end(),
                                             [](const test::Frame& f) { return CountOf(f) > 0; });
        const double heardAfter = static_cast<double>(firstHeard - frames.begin() - before) / kFramesPerMs;
        std::cout << "start " << start << ": the file first heard " << heardAfter
                  << " ms of recording after the Play; the position at most " << worst << " ms ahead of the sound ("
                  << worstRead->position << " ms read " << worstRead->atMs << " ms after the Play); the last read "
                  << reads.back().position << " ms, " << heardLast / kFramesPerMs << " ms heard\n";
        EXPECT_LE(worst, kTickMs + kRecordingMs) << "the position ran ahead of the sound";
        // And it follows the sound: it does not stand still to stay behind it.
        EXPECT_GE(reads.back().position - heardLast / kFramesPerMs, -(kTickMs + kRecordingMs))
            << "the position lags the sound";
    }
}

}  // namespace
}  // namespace rorizu
