#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BusyCore.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// A hand on Next: track after track opened, the next one queued as the tick queues it, and changed
// again after a moment of any length, through every format the player plays, on the real device and
// the real sound server.

namespace rorizu {
namespace {

using namespace std::chrono_literals;
using test::Fixture;

// The threads of this process that libpulse's threaded main loops run on.
int PulseLoopThreads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "threaded-ml") ++count;
    }
    return count;
}

TEST(QuickTrackChanges, TheSoundOutputOutlivesEveryChange)
{
    GstMediaDevice device;
    const int before = PulseLoopThreads();
    device.SetFileName(Fixture("tone.wav"));
    device.Open();
    device.Play();
    ASSERT_GT(PulseLoopThreads(), before) << "no PulseAudio server in the environment";
    // Closed, the device has no sink in READY: a streaming thread still asking one for its caps
    // must find the main loop the sinks share where it was.
    device.Close();
    EXPECT_GT(PulseLoopThreads(), before);
}

TEST(QuickTrackChanges, HundredsAtRandomMomentsOnABusyMachine)
{
    const std::vector<std::string> files = {"cbr.mp3",    "tone.wma", "short1.wav", "video.wmv", "vbr.mp3",
                                            "thirty.wma", "tone.wav", "thirty.wmv", "notes.mid", "gapless1.mp3"};
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // From a change at once to one after the next file was handed over, and now and then one near
    // the end, where the device goes on into the next by itself.
    std::uniform_int_distribution<int> wait(0, 150);
    GstMediaDevice device;
    {
        test::BusyCore busy;
        for (int change = 0; change < 400; ++change) {
            const std::string name = files[change % files.size()];
            SCOPED_TRACE(std::to_string(change) + ": " + name);
            device.SetFileName(Fixture(name));
            // A busy machine is slow, not broken: every one of these files opens and plays.
            ASSERT_NO_THROW(device.Open());
            if (change % 3 == 0) device.SetPosition(std::max(0, device.Length() - 1200));
            device.QueueNext(Fixture(files[(change + 1) % files.size()]));
            device.Play();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait(random));
            while (std::chrono::steady_clock::now() < until) {
                // As the tick reads it.
                device.Pump();
                device.Mode();
                device.Position();
                std::this_thread::sleep_for(10ms);
            }
            ASSERT_EQ(device.TakeLastError(), std::nullopt);
        }
    }
    // Still a player: the last one plays on.
    device.SetFileName(Fixture("thirty.wav"));
    ASSERT_NO_THROW(device.Open());
    device.Play();
    EXPECT_TRUE(test::WaitUntil([&] { return device.Position() > 500; }));
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
}

}  // namespace
}  // namespace rorizu
