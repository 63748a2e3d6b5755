#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "MonitorRecorder.h"
#include "PrivatePulse.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"
#include "platform/WmaDecoder.h"

// The device's gapless advance as it is heard, on files as the encoders in the wild write them
// (scripts/fixtures/gapless.sh): tones of 3.000 s that hold no silence, so any silence at a join
// is the device's. Recorded at the monitor of a null sink loaded without rewinds, which carries
// every sample the stream wrote.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::Fixture;
using test::ScopedEnv;

// 2 ms at the monitor's 44.1 kHz: the most a join may leave silent.
constexpr std::size_t kMostSilentFrames = 88;
// What the tones (at half scale, 523 Hz and up) spend below a quarter of full scale at each zero
// crossing is 0.3 ms at most; with room for it, the most a join may leave quiet (a decoder's click can split a
// gap into silences too short to count alone).
constexpr std::size_t kMostQuietFrames = 88 + 27;

struct Heard {
    std::size_t silent = 0;  // the longest silence, in frames
    std::size_t quiet = 0;   // the longest run below a quarter of full scale
};

class GaplessJoins : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!pulse_.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
        ASSERT_TRUE(pulse_.UseSinkWithoutRewinds("joins")) << "a null sink without rewinds";
        server_.emplace("PULSE_SERVER", pulse_.server());
        // A second's room: a recorder held up on a busy machine loses no samples, which would be
        // heard as silence.
        recorder_.emplace(1000ms);
        if (!recorder_->error().empty()) GTEST_SKIP() << "the monitor cannot be recorded: " << recorder_->error();
    }

    // Plays the last 2.5 s of `from` and goes on into `to`; what is heard from the first sound to
    // 1.5 s into `to`. Not nearer the end: a demuxer may read what is left of a file at once,
    // before the next one is queued.
    Heard AtTheJoin(GstMediaDevice& device, const std::string& from, const std::string& to)
    {
        device.SetFileName(Fixture(from));
        device.Open();
        device.SetPosition(device.Length() - 2500);
        device.QueueNext(Fixture(to));
        const auto began = test::Clock::now();
        device.Play();
        std::string wentOn;
        EXPECT_TRUE(test::WaitUntil(
            [&] {
                device.Pump();
                if (wentOn.empty()) wentOn = device.TakeWentOn();
                return !wentOn.empty() && device.Position() >= 1500;
            },
            20s))
            << "went on into " << to << " and played it: went on into \"" << wentOn << "\", at " << device.Position()
            << " ms";
        const auto played = test::Clock::now();
        // What the sink had taken by then has reached the monitor a buffer's time later.
        std::this_thread::sleep_for(300ms);
        const auto firstSound = recorder_->FirstSoundAfter(began, 1ms);
        device.Stop();
        device.Close();
        EXPECT_TRUE(firstSound) << "nothing heard";
        Heard heard;
        if (firstSound) {
            heard.silent = recorder_->LongestSilenceWithin(*firstSound, played);
            heard.quiet = recorder_->LongestQuietWithin(*firstSound, played);
        }
        // The next pair's sound must not be taken for this one's.
        EXPECT_TRUE(test::WaitUntil([&] { return test::Clock::now() - recorder_->LastSound() > 200ms; }, 5s));
        return heard;
    }

    test::PrivatePulse pulse_;
    std::optional<ScopedEnv> server_;
    std::optional<test::MonitorRecorder> recorder_;
};

// Each encoder after each other, and the formats and rates changing at the join: MP3 (ffmpeg's
// libmp3lame at a constant and a variable rate, LAME itself), WAV at 44.1 kHz in 16 bits and at
// 48 kHz in 24, WMA 2 and WMA 1 (ffmpeg's).
TEST_F(GaplessJoins, NoJoinIsSilentForMoreThanTwoMilliseconds)
{
    const struct {
        const char* from;
        const char* to;
    } joins[] = {
        {"join-ff-a.mp3", "join-ff-b.mp3"}, {"join-ff-b.mp3", "join-44k.wav"},   {"join-44k.wav", "join-a.wma"},
        {"join-a.wma", "join-b.wma"},       {"join-b.wma", "join-ff-a.mp3"},     {"join-ff-vbr.mp3", "join-lame.mp3"},
        {"join-lame.mp3", "join-48k.wav"},  {"join-48k.wav", "join-ff-vbr.mp3"}, {"join-44k.wav", "join-48k.wav"},
        {"join-48k.wav", "join-v1.wma"},    {"join-v1.wma", "join-ff-b.mp3"},
    };
    GstMediaDevice device;
    for (const auto& [from, to] : joins) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        const Heard heard = AtTheJoin(device, from, to);
        EXPECT_LE(heard.silent, kMostSilentFrames) << "silent for " << heard.silent * 1000.0 / 44100 << " ms";
        EXPECT_LE(heard.quiet, kMostQuietFrames) << "quiet for " << heard.quiet * 1000.0 / 44100 << " ms";
    }
}

// The milliseconds of sound the player's own WMA element decodes from `file`, as fast as it goes.
double WmaDecodedMilliseconds(const std::string& file)
{
    RegisterWmaDecoder();
    const std::string description = "filesrc location=\"" + Fixture(file) +
                                    "\" ! asfdemux ! rorizuwmadec ! audioconvert ! "
                                    "audio/x-raw,format=S16LE,channels=1 ! appsink name=sink sync=false";
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (!pipeline) return 0;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::uint64_t frames = 0;
    int rate = 0;
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        frames += gst_buffer_get_size(gst_sample_get_buffer(sample)) / 2;
        gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "rate", &rate);
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return rate > 0 ? static_cast<double>(frames) * 1000 / rate : 0;
}

// The length shown is the sound's, without what the encoder or the decoder added: 3.000 s for the
// MP3s (their LAME tags give the encoder's delay and padding) and the WAVs, and for a WMA (whose
// encoder keeps less than a frame of the end) what the player decodes of it.
TEST(GaplessLengths, EveryLengthIsTheSoundsWithinFiveMilliseconds)
{
    const struct {
        const char* file;
        double sound;  // ms; 0 for what the WMA element decodes
    } media[] = {
        {"join-ff-a.mp3", 3000}, {"join-ff-vbr.mp3", 3000}, {"join-lame.mp3", 3000}, {"join-44k.wav", 3000},
        {"join-48k.wav", 3000},  {"join-a.wma", 0},         {"join-v1.wma", 0},
    };
    GstMediaDevice device({"fakesink sync=true"});
    for (const auto& [file, given] : media) {
        SCOPED_TRACE(file);
        const double sound = given > 0 ? given : WmaDecodedMilliseconds(file);
        if (given == 0) {
            EXPECT_GT(sound, 3000 - 47) << "less than a frame short of the tone";
        }
        device.SetFileName(Fixture(file));
        ASSERT_NO_THROW(device.Open());
        EXPECT_NEAR(device.Length(), sound, 5);
        device.Close();
    }
}

}  // namespace
}  // namespace rorizu
