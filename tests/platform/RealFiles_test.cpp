#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// Files in the shapes real collections hold, made by other encoders than GStreamer's
// (scripts/fixtures/realfiles.sh), on the real device: what the contract's table does not show.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::Fixture;

// The processor time the whole process has used: the work a seek costs, whatever else the machine
// is busy with.
std::chrono::nanoseconds ProcessorTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// From the seek to the sound going on past the target: what it cost the process.
std::chrono::nanoseconds CostOfASeekTo(GstMediaDevice& device, std::int32_t target)
{
    device.Stop();
    const auto before = ProcessorTime();
    device.SetPosition(target);
    device.Play();
    const bool heard = test::WaitUntil(
        [&] {
            device.Pump();
            return device.Position() >= target + 200;
        },
        20s);
    const auto cost = ProcessorTime() - before;
    EXPECT_TRUE(heard) << "no sound after a seek to " << target << " ms: the position reads " << device.Position();
    EXPECT_LT(device.Position(), target + 5000) << "played from where the seek landed";
    return cost;
}

TEST(RealFiles, AMidiSeekCostsTheSameNearTheEndAsNearTheStart)
{
    // A seek in a tune used to render every note up to the target before the first one was heard.
    GstMediaDevice device;
    device.SetFileName(Fixture("long.mid"));
    ASSERT_NO_THROW(device.Open());
    const std::int32_t length = device.Length();
    ASSERT_GE(length, 120000);
    CostOfASeekTo(device, 1000);  // the synthesiser and its sound font loaded once
    const auto nearStart = CostOfASeekTo(device, 2000);
    const auto nearEnd = CostOfASeekTo(device, length - 8000);
    // Rendering two minutes of the tune took the synthesiser most of a second of processor time
    // (0.95 s more near the end). A seek's own cost is a few tens of ms, but the process goes on
    // working while it waits for the sound, and a busy machine makes the wait, and so that work,
    // longer (up to 340 ms seen in a full parallel run).
    EXPECT_LT(nearEnd - nearStart, 500ms) << "near the start " << nearStart.count() / 1000000 << " ms, near the end "
                                          << nearEnd.count() / 1000000 << " ms of processor time";
}

TEST(RealFiles, AStreamOfNoLengthIsRefusedWithWhatItHoldsAndNotGoneInto)
{
    // Raw AC-3: opened with a length of 0, it ended at once and the advance skipped it unsaid.
    const std::string ac3 = Fixture("real-raw.ac3");
    GstMediaDevice device;
    device.SetFileName(ac3);
    try {
        device.Open();
        ADD_FAILURE() << "opened, with a length of " << device.Length();
    } catch (const EMCIDeviceError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("AC-3"), std::string::npos) << text;
        EXPECT_NE(text.find("length"), std::string::npos) << text;
        EXPECT_NE(text.find(ac3), std::string::npos) << text;
        EXPECT_EQ(e.Kind(), DeviceErrorKind::Medium);
    }
    EXPECT_FALSE(device.IsOpen());

    // Queued behind a track, it is not gone into: the track ends as usual.
    device.SetFileName(Fixture("tone.wav"));
    ASSERT_NO_THROW(device.Open());
    const std::int32_t length = device.Length();
    device.SetPosition(length - 1500);
    device.QueueNext(ac3);
    EXPECT_EQ(device.QueuedNext(), "") << "not even queued";
    device.Play();
    std::string wentOn;
    std::int32_t last = 0;
    std::int32_t wentBackTo = -1;  // the track played again from an earlier place
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            device.Pump();
            wentOn += device.TakeWentOn();
            const std::int32_t at = device.Position();
            if (at + 100 < last && wentBackTo < 0) wentBackTo = at;
            last = std::max(last, at);
            return device.Mode() != MediaMode::Playing;
        },
        20s));
    EXPECT_EQ(wentOn, "");
    EXPECT_EQ(wentBackTo, -1) << "played again from " << wentBackTo << " ms after " << last << " ms";
    EXPECT_EQ(device.FileName(), Fixture("tone.wav"));
    EXPECT_EQ(device.Position(), length);
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
}

}  // namespace
}  // namespace rorizu
