#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// An MP3's length is the same whenever it is read: when the file is opened, and when playback goes
// on into it from the file before, however far ahead of the sound the pipeline has read it by then.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::Fixture;
using test::WaitUntil;

// The MP3 lengths as ffmpeg decodes them (recorded by make-fixtures.sh).
std::map<std::string, std::int32_t> Mp3Lengths()
{
    std::map<std::string, std::int32_t> lengths;
    std::ifstream in(Fixture("mp3-reference.txt"));
    std::string name;
    std::int64_t frames = 0, samples = 0, rate = 0;
    while (in >> name >> frames >> samples >> rate) lengths[name] = static_cast<std::int32_t>(samples * 1000 / rate);
    return lengths;
}

// A sink holding seconds of sound ahead of what is heard has the next file read that far by the time
// its sound is heard: a parser that guesses the length from the bit rate has read enough to guess.
const std::vector<std::string> kDeepSink{"pulsesink buffer-time=5000000 latency-time=100000"};

TEST(Mp3LengthAtJoin, IsTheLengthTheFileOpensWith)
{
    auto reference = Mp3Lengths();
    ASSERT_EQ(reference.count("vbr.mp3"), 1u) << "no mp3-reference.txt: run scripts/make-fixtures.sh";
    const struct {
        const char* file;
        std::int32_t over;  // what the file's own header counts on top of the sound
    } media[] = {
        // No header: only counting the frames gives the length of a rate that varies.
        {"vbr.mp3", 0},
        // The same stream, its header giving the frames (xingmux counts the header's own frame).
        {"vbr-xing.mp3", 27},
        {"cbr.mp3", 0},
    };
    GstMediaDevice device(kDeepSink);
    for (const auto& [file, over] : media) {
        SCOPED_TRACE(file);
        device.SetFileName(Fixture(file));
        ASSERT_NO_THROW(device.Open());
        const std::int32_t opened = device.Length();
        EXPECT_GE(opened, reference[file]);
        EXPECT_LE(opened, reference[file] + over);
        device.Close();

        device.SetFileName(Fixture("tone.wav"));
        ASSERT_NO_THROW(device.Open());
        device.SetPosition(device.Length() - 2500);
        device.QueueNext(Fixture(file));
        device.Play();
        std::string wentOn;
        ASSERT_TRUE(WaitUntil(
            [&] {
                device.Pump();
                wentOn = device.TakeWentOn();
                return !wentOn.empty() || device.Mode() != MediaMode::Playing;
            },
            60s));
        ASSERT_EQ(wentOn, Fixture(file));
        EXPECT_EQ(device.Length(), opened) << "gone into from tone.wav";
        device.Close();
    }
}

}  // namespace
}  // namespace rorizu
