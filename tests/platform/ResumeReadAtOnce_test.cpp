#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "PrivatePulse.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// The window reads the position on the tick that follows every command, so a resume is read at
// once, while the sink is only just setting its stream going on the sound server. Read at that
// moment, libpulse once took the stream's played time for some 5 million hours, kept it (it never
// lets that time go back) and every resume after it waited for ever on a stream written that far
// ahead: the device read Playing, the position stood still and nothing was heard until the file
// was opened again. Each open here plays a new stream for a while, seeks it and resumes it read
// without a pause, as the window does, and plays on after one more pause.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::FixturesDir;
using test::ScopedEnv;
using test::WaitUntil;

// The tick's reads while `d` plays for `ms`.
void PlayFor(GstMediaDevice& d, std::chrono::milliseconds ms)
{
    const auto end = std::chrono::steady_clock::now() + ms;
    while (std::chrono::steady_clock::now() < end) {
        d.Pump();
        (void)d.Position();
        std::this_thread::sleep_for(40ms);
    }
}

// Reads the position without a pause for a moment, as a command's tick and the ticks after it do
// on a machine where they come close together.
void ReadAtOnce(GstMediaDevice& d)
{
    const auto end = std::chrono::steady_clock::now() + 20ms;
    while (std::chrono::steady_clock::now() < end) (void)d.Position();
}

TEST(ResumeReadAtOnce, EveryResumePlaysOn)
{
    test::PrivatePulse pulse;
    if (!pulse.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());
    // Each open is a new stream, whose rate the server's client learns anew: the fault came on
    // some streams and not on others, and on those within some tens of resumes.
    constexpr int kOpens = 8;
    constexpr int kResumes = 16;
    for (int i = 0; i < kOpens; ++i) {
        SCOPED_TRACE("open " + std::to_string(i));
        GstMediaDevice d;
        d.SetFileName(FixturesDir() + "/thirty.wav");
        d.Open();
        d.Play();
        // Until the sound has begun: an idle server starts a new stream late.
        ASSERT_TRUE(WaitUntil([&] { return d.Pump(), d.Position() > 50; }, 10s)) << "the stream never started";
        PlayFor(d, 300ms);
        for (int resume = 0; resume < kResumes; ++resume) {
            d.Pause();
            PlayFor(d, 100ms);
            // Now to a place in the file, now the resume alone.
            if (resume % 3 != 2) d.SetPosition(resume % 2 ? 15000 : 2000);
            d.Play();
            ReadAtOnce(d);
            PlayFor(d, 250ms);
        }
        d.Pause();
        d.Pause();
        ReadAtOnce(d);
        const std::int32_t from = d.Position();
        // Half a second played; the bound is for a stream that stands still for good.
        const bool playsOn = WaitUntil([&] { return d.Pump(), d.Position() >= from + 500; }, 10s);
        EXPECT_TRUE(playsOn) << "playing, the position stands at " << d.Position() << " ms";
        EXPECT_EQ(d.Mode(), MediaMode::Playing);
        if (!playsOn) break;
    }
}

}  // namespace
}  // namespace rorizu
