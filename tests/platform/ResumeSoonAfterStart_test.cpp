#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "OwnSoundServer.h"
#include "SampleRecorder.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// A pulsesink paused soon after it started was once seen to stay silent for good when set playing
// again (its stream underflowed, the server's clock stopped and the sink waited on it), once in some
// 30 such pauses while a second stream of low latency ran on the sink. Here that second stream runs,
// and every resume of many, paused at every moment of the stream's first 100 ms and again at once
// after the resume, is heard.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::FixturesDir;
using test::ScopedEnv;
using test::WaitUntil;

TEST(ResumeSoonAfterStart, EveryResumeIsHeardBesideALowLatencyStream)
{
    // pulse-up.sh's keep-alive stream: 20 ms of latency on the null sink, beside the player's.
    ScopedEnv keepAlive("RORIZU_PULSE_KEEPALIVE", "1");
    test::OwnSoundServer sound;
    if (!sound.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    ASSERT_EQ(sound.Record(), "");
    test::SampleRecorder& recorder = sound.recorder();
    constexpr int kCycles = 24;
    for (int i = 0; i < kCycles; ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i));
        GstMediaDevice device;
        device.SetFileName(FixturesDir() + "/counting.wav");
        device.Open();
        device.Play();
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 8 * 15));
        device.Pump();
        device.Pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + i % 5 * 40));
        device.Pump();
        device.Pause();
        // Paused again at once, or a little later.
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 * 30));
        device.Pump();
        device.Pause();
        std::this_thread::sleep_for(100ms);
        const std::size_t before = recorder.FrameCount();
        device.Pump();
        device.Pause();
        // Half a second of the file heard after the last resume; the bound is for a dead sink only.
        const bool heard = WaitUntil(
            [&] {
                const std::vector<test::Frame> frames = recorder.Frames();
                const std::vector<test::Frame> after(frames.begin() + static_cast<std::ptrdiff_t>(before),
                                                     frames.end());
                return test::CountsHeard(after).size() > 44100 / 2;
            },
            10s);
        device.Pump();
        EXPECT_TRUE(heard) << "silent after the resume, the position at " << device.Position() << " ms";
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        device.Close();
    }
}

}  // namespace
}  // namespace rorizu
