#include <gtest/gtest.h>

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// While a file plays, the sound reaches the sound server's sink a tenth of a second at a time: each
// buffer pulsesink is handed is one write to the server, which wakes libpulse's thread, and each
// one taken from the queue in front of the sink wakes the decoder's thread. Parsers and decoders
// give 20 to 50 ms a buffer. Counted as the buffers are pushed into pulsesink's pad, through a
// GStreamer trace hook, for each kind of file the player plays.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::FixturesDir;
using test::WaitUntil;

struct Handed {
    std::mutex mutex;
    std::int64_t buffers = 0;
    GstClockTime sound = 0;
};

std::atomic<bool> counting{false};
Handed handed;

bool IsPulseSinkPad(GstPad* pad)
{
    GstPad* peer = gst_pad_get_peer(pad);
    if (!peer) return false;
    GstElement* element = gst_pad_get_parent_element(peer);
    gst_object_unref(peer);
    if (!element) return false;
    GstElementFactory* factory = gst_element_get_factory(element);
    const bool pulse = factory && std::strcmp(GST_OBJECT_NAME(factory), "pulsesink") == 0;
    gst_object_unref(element);
    return pulse;
}

void OnPush(GObject*, GstClockTime, GstPad* pad, GstBuffer* buffer)
{
    if (!counting.load() || !IsPulseSinkPad(pad)) return;
    std::lock_guard lock(handed.mutex);
    ++handed.buffers;
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) handed.sound += GST_BUFFER_DURATION(buffer);
}

// The hook lives as long as the process: GStreamer has no way to take one back.
void WatchPushes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        const GType type = g_type_register_static_simple(GST_TYPE_TRACER, "RorizuTestPushCount", sizeof(GstTracerClass),
                                                         nullptr, sizeof(GstTracer), nullptr, GTypeFlags(0));
        auto* tracer = static_cast<GstTracer*>(g_object_new(type, nullptr));
        gst_tracing_register_hook(tracer, "pad-push-pre", G_CALLBACK(OnPush));
        gst_object_unref(tracer);
    });
}

class SoundBatches : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundBatches, ReachTheSinkATenthOfASecondAtATime)
{
    WatchPushes();
    GstMediaDevice device;
    device.SetFileName(FixturesDir() + "/" + GetParam());
    device.Open();
    device.Play();
    auto playedTo = [&](std::int32_t ms) {
        return WaitUntil([&] {
            device.Pump();
            std::this_thread::sleep_for(5ms);
            return device.Position() >= ms;
        });
    };
    // Past the start, which passes a buffer at a time until the queue before the sink is well ahead.
    ASSERT_TRUE(playedTo(500)) << "the file does not play";
    {
        std::lock_guard lock(handed.mutex);
        handed.buffers = 0;
        handed.sound = 0;
    }
    counting = true;
    ASSERT_TRUE(playedTo(2500)) << "the file stopped playing";
    counting = false;
    device.Close();

    std::lock_guard lock(handed.mutex);
    ASSERT_GT(handed.buffers, 0) << "no sound reached pulsesink";
    const double meanMs = static_cast<double>(handed.sound) / GST_MSECOND / static_cast<double>(handed.buffers);
    EXPECT_GE(meanMs, 80.0) << handed.buffers << " buffers of " << handed.sound / GST_MSECOND << " ms of sound";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SoundBatches,
                         ::testing::Values("thirty.wav", "sixty.mp3", "thirty.wma", "thirty.wmv", "notes.mid"),
                         [](const ::testing::TestParamInfo<const char*>& file) {
                             std::string name = file.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace rorizu
