#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/check/gstharness.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/WmaDecoder.h"

// The player's WMA decoder against libav's own GStreamer element, which decodes with the same
// library: what the player plays is what libav's element gives, sample for sample, less the one
// frame of silence the decoder gives before a stream's sound and after a flush.

namespace rorizu {
namespace {

std::string Fixture(const std::string& name)
{
    const char* dir = std::getenv("RORIZU_FIXTURES");
    return std::string(dir && *dir ? dir : RORIZU_FIXTURES_DIR) + "/" + name;
}

struct Decoded {
    std::string decoder;  // the element that decoded, as the pipeline made it
    std::vector<GstClockTime> times;
    std::vector<float> samples;  // interleaved
};

// The sound of `file` decoded by `decoder` to the end, as fast as it goes.
Decoded Decode(const std::string& file, const char* decoder)
{
    const std::string description = "filesrc location=\"" + Fixture(file) + "\" ! asfdemux ! " + decoder +
                                    " name=decoder ! audioconvert ! audio/x-raw,format=F32LE,layout=interleaved ! "
                                    "appsink name=sink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        ADD_FAILURE() << (error ? error->message : "no pipeline");
        if (error) g_error_free(error);
        return {};
    }
    Decoded decoded;
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), "decoder");
    decoded.decoder = GST_OBJECT_NAME(gst_element_get_factory(element));
    gst_object_unref(element);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            decoded.times.push_back(GST_BUFFER_PTS(buffer));
            const auto* values = reinterpret_cast<const float*>(map.data);
            decoded.samples.insert(decoded.samples.end(), values, values + map.size / sizeof(float));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink))) << "decoded to the end";
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return decoded;
}

// The samples of one frame in the fixtures: 2048 from 22.05 kHz up, 1024 up to it.
std::size_t FrameLength(int rate)
{
    return rate > 22050 ? 2048 : 1024;
}

// `decoded` (interleaved, on `channels`) without the first frame, and without the first frame after
// each of the places given (in samples of `decoded`, in order).
std::vector<float> LessAFrameAfter(const std::vector<float>& decoded, int channels, int rate,
                                   std::vector<std::size_t> starts = {})
{
    starts.insert(starts.begin(), 0);
    const std::size_t frame = FrameLength(rate) * static_cast<std::size_t>(channels);
    std::vector<float> kept;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t from = std::min(decoded.size(), starts[i] + frame);
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1] : decoded.size();
        if (from < to) kept.insert(kept.end(), decoded.begin() + from, decoded.begin() + to);
    }
    return kept;
}

TEST(WmaDecoder, DecodesExactlyWhatLibavsOwnElementDecodes)
{
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    RegisterWmaDecoder();
    if (GstElementFactory* libav = gst_element_factory_find("avdec_wmav2")) {
        gst_object_unref(libav);
    } else {
        GTEST_SKIP() << "libav's GStreamer plugin is not installed";
    }
    // A WMA 2 file, the sound of a WMV, and a WMA 1 file on one channel.
    const struct {
        const char* file;
        const char* libavDecoder;
        int channels;
        int rate;
    } cases[] = {{"tone.wma", "avdec_wmav2", 2, 44100},
                 {"video.wmv", "avdec_wmav2", 1, 44100},
                 {"mono-v1.wma", "avdec_wmav1", 1, 22050}};
    for (const auto& [file, libavDecoder, channels, rate] : cases) {
        SCOPED_TRACE(file);
        const Decoded ours = Decode(file, "rorizuwmadec");
        const Decoded libav = Decode(file, libavDecoder);
        EXPECT_EQ(ours.decoder, "rorizuwmadec");
        ASSERT_GT(libav.samples.size(), 44100u) << "at least a second of sound";
        // Stamped from the stream's start as libav's element stamps it; the sound a frame sooner,
        // and the segment a frame shorter, so that it ends with the sound.
        ASSERT_FALSE(ours.times.empty());
        EXPECT_EQ(ours.times.front(), libav.times.front());
        const std::vector<float> expected = LessAFrameAfter(libav.samples, channels, rate);
        // Both end where the segment ends, clipped by buffer times in ASF's whole milliseconds.
        ASSERT_NEAR(static_cast<double>(ours.samples.size()), static_cast<double>(expected.size()),
                    channels * rate / 1000.0);
        const std::size_t both = std::min(ours.samples.size(), expected.size());
        EXPECT_EQ(std::memcmp(ours.samples.data(), expected.data(), both * sizeof(float)), 0);
    }
}

// The stream of a fixture as the ASF demuxer hands it to a decoder: its format and its packets.
struct Stream {
    GstCaps* caps = nullptr;
    std::vector<GstBuffer*> packets;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream()
    {
        if (caps) gst_caps_unref(caps);
        for (GstBuffer* packet : packets) gst_buffer_unref(packet);
    }
};

void Demux(const std::string& file, Stream& stream)
{
    const std::string description =
        "filesrc location=\"" + Fixture(file) + "\" ! asfdemux ! audio/x-wma ! appsink name=sink sync=false";
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    ASSERT_NE(pipeline, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        if (!stream.caps) stream.caps = gst_caps_ref(gst_sample_get_caps(sample));
        stream.packets.push_back(gst_buffer_ref(gst_sample_get_buffer(sample)));
        gst_sample_unref(sample);
    }
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    ASSERT_NE(stream.caps, nullptr);
    ASSERT_GT(stream.packets.size(), 20u);
}

// What one decoder element made of packets handed to it one by one in a GstHarness.
struct Output {
    std::vector<GstFlowReturn> pushed;   // each packet's return
    std::vector<GstClockTime> times;     // each buffer's
    std::vector<GstClockTime> ends;      // each buffer's time + duration
    std::vector<float> samples;          // interleaved
    std::vector<std::size_t> flushedAt;  // the samples out before each flush
    int channels = 0;
    int rate = 0;
};

// A step of what the decoder is handed: a packet (by its index in the stream, maybe changed first),
// or a flush followed by a new segment from the time of the packet given.
struct Step {
    std::size_t packet;
    bool flushFirst = false;
    std::function<GstBuffer*(GstBuffer*)> change;  // takes a copy of the packet, gives what to push
};

Output InHarness(const char* element, const Stream& stream, const std::vector<Step>& steps)
{
    Output out;
    // libav's elements give planar sound: both come out interleaved, as the player takes it.
    const std::string description =
        std::string(element) + " ! audioconvert ! capsfilter caps=audio/x-raw,format=F32LE,layout=interleaved";
    GstHarness* h = gst_harness_new_parse(description.c_str());
    gst_harness_set_src_caps(h, gst_caps_ref(stream.caps));
    const auto take = [&] {
        while (GstBuffer* buffer = gst_harness_try_pull(h)) {
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                out.times.push_back(GST_BUFFER_PTS(buffer));
                out.ends.push_back(GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
                const auto* values = reinterpret_cast<const float*>(map.data);
                out.samples.insert(out.samples.end(), values, values + map.size / sizeof(float));
                gst_buffer_unmap(buffer, &map);
            }
            gst_buffer_unref(buffer);
        }
    };
    for (const Step& step : steps) {
        GstBuffer* packet = stream.packets.at(step.packet);
        if (step.flushFirst) {
            take();
            out.flushedAt.push_back(out.samples.size());
            gst_harness_push_event(h, gst_event_new_flush_start());
            gst_harness_push_event(h, gst_event_new_flush_stop(TRUE));
            GstSegment segment;
            gst_segment_init(&segment, GST_FORMAT_TIME);
            segment.start = segment.time = GST_BUFFER_PTS(packet);
            gst_harness_push_event(h, gst_event_new_segment(&segment));
        }
        GstBuffer* copy = gst_buffer_copy_deep(packet);
        out.pushed.push_back(gst_harness_push(h, step.change ? step.change(copy) : copy));
        take();
    }
    gst_harness_push_event(h, gst_event_new_eos());
    take();
    if (GstCaps* caps = gst_pad_get_current_caps(h->sinkpad)) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "channels", &out.channels);
        gst_structure_get_int(s, "rate", &out.rate);
        gst_caps_unref(caps);
    }
    gst_harness_teardown(h);
    return out;
}

std::vector<Step> Packets(std::size_t from, std::size_t to)
{
    std::vector<Step> steps;
    for (std::size_t i = from; i < to; ++i) steps.push_back({i});
    return steps;
}

bool LibavHas(const char* element)
{
    GstElementFactory* factory = gst_element_factory_find(element);
    if (factory) gst_object_unref(factory);
    return factory != nullptr;
}

// The two versions on the channels the fixtures have: WMA 2 in stereo at 44.1 kHz, WMA 1 on one
// channel at 22.05 kHz.
struct Kind {
    const char* file;
    const char* libavDecoder;
    int channels;
    int rate;
};
constexpr Kind kKinds[] = {{"tone.wma", "avdec_wmav2", 2, 44100}, {"mono-v1.wma", "avdec_wmav1", 1, 22050}};

class WmaDecoderHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
        RegisterWmaDecoder();
        if (!LibavHas("avdec_wmav1") || !LibavHas("avdec_wmav2")) GTEST_SKIP() << "libav's plugin is not installed";
    }
};

// Packet by packet, each version comes out in the format its header gives, its buffers back to
// back in time (to the millisecond ASF stamps its packets in), and sample for sample what libav's element makes of the
// same packets.
TEST_F(WmaDecoderHarness, EachVersionComesOutInItsFormatAsLibavDecodesIt)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.file);
        Stream stream;
        ASSERT_NO_FATAL_FAILURE(Demux(kind.file, stream));
        const auto all = Packets(0, stream.packets.size());
        const Output ours = InHarness("rorizuwmadec", stream, all);
        const Output libav = InHarness(kind.libavDecoder, stream, all);
        EXPECT_EQ(ours.channels, kind.channels);
        EXPECT_EQ(ours.rate, kind.rate);
        for (GstFlowReturn pushed : ours.pushed) EXPECT_EQ(pushed, GST_FLOW_OK);
        ASSERT_FALSE(ours.times.empty());
        for (std::size_t i = 1; i < ours.times.size(); ++i)
            // ASF stamps its packets in whole milliseconds.
            EXPECT_NEAR(static_cast<double>(ours.times[i]), static_cast<double>(ours.ends[i - 1]), 1e6)
                << "buffer " << i << " follows the one before it";
        // Three seconds of sound, less the encoder's last frame at most.
        EXPECT_NEAR(static_cast<double>(ours.samples.size()) / kind.channels / kind.rate, 3.0, 0.1);
        EXPECT_EQ(ours.times.front(), libav.times.front());
        EXPECT_EQ(ours.samples, LessAFrameAfter(libav.samples, kind.channels, kind.rate));
    }
}

// A flush in the middle of the stream (a seek) leaves nothing of the packets before it in the
// decoder: what comes out from the new place on is what libav's element makes after the same flush,
// stamped from the new place.
TEST_F(WmaDecoderHarness, AFlushMidStreamDecodesOnFromTheNewPlace)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.file);
        Stream stream;
        ASSERT_NO_FATAL_FAILURE(Demux(kind.file, stream));
        const std::size_t count = stream.packets.size();
        // Half the stream, then on from three quarters of it; once more from the half.
        std::vector<Step> steps = Packets(0, count / 2);
        std::vector<Step> on = Packets(count * 3 / 4, count);
        on.front().flushFirst = true;
        steps.insert(steps.end(), on.begin(), on.end());
        const Output ours = InHarness("rorizuwmadec", stream, steps);
        const Output libav = InHarness(kind.libavDecoder, stream, steps);
        const GstClockTime newPlace = GST_BUFFER_PTS(stream.packets[count * 3 / 4]);
        const auto after =
            std::find_if(ours.times.begin(), ours.times.end(), [&](GstClockTime t) { return t >= newPlace; });
        ASSERT_NE(after, ours.times.end()) << "sound after the flush";
        // Stamped from the new place: ASF's whole milliseconds there, put on the grid of frames.
        EXPECT_LE(*after > newPlace ? *after - newPlace : newPlace - *after, GST_MSECOND);
        EXPECT_EQ(ours.samples, LessAFrameAfter(libav.samples, kind.channels, kind.rate, libav.flushedAt));
        // The sound goes on from the new place to the end: about a quarter of the stream.
        EXPECT_NEAR(static_cast<double>(ours.ends.back() - newPlace) / GST_SECOND, 0.75, 0.15);
    }
}

// Damaged packets in the middle of a stream (zeros, noise, cut short, a byte) are passed over: the
// stream goes on, its times kept, and the sound after them is again what the undamaged stream
// gives.
TEST_F(WmaDecoderHarness, CorruptPayloadsArePassedOverAndTheTimesKept)
{
    const struct {
        const char* name;
        std::function<GstBuffer*(GstBuffer*)> change;
    } damages[] = {
        {"zeros",
         [](GstBuffer* b) {
             gst_buffer_memset(b, 0, 0, gst_buffer_get_size(b));
             return b;
         }},
        {"noise",
         [](GstBuffer* b) {
             GstMapInfo map;
             gst_buffer_map(b, &map, GST_MAP_WRITE);
             std::uint32_t x = 12345;
             for (gsize i = 0; i < map.size; ++i)
                 map.data[i] = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
             gst_buffer_unmap(b, &map);
             return b;
         }},
        {"cut short",
         [](GstBuffer* b) {
             gst_buffer_resize(b, 0, static_cast<gssize>(gst_buffer_get_size(b) / 3));
             return b;
         }},
        {"one byte",
         [](GstBuffer* b) {
             gst_buffer_resize(b, 0, 1);
             return b;
         }},
    };
    for (const Kind& kind : kKinds) {
        Stream stream;
        ASSERT_NO_FATAL_FAILURE(Demux(kind.file, stream));
        const std::size_t count = stream.packets.size();
        const auto all = Packets(0, count);
        const Output clean = InHarness("rorizuwmadec", stream, all);
        ASSERT_FALSE(clean.ends.empty());
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(kind.file) + ", packets " + damage.name);
            std::vector<Step> steps = all;
            for (std::size_t i = count / 3; i < count / 3 + 3; ++i) steps[i].change = damage.change;
            const Output ours = InHarness("rorizuwmadec", stream, steps);
            for (GstFlowReturn pushed : ours.pushed) EXPECT_EQ(pushed, GST_FLOW_OK);
            ASSERT_FALSE(ours.ends.empty());
            EXPECT_EQ(ours.ends.back(), clean.ends.back()) << "the stream ends where it did";
            // The last second, well past the damage, is the undamaged stream's.
            const std::size_t second = static_cast<std::size_t>(kind.rate) * kind.channels;
            ASSERT_GE(ours.samples.size(), second);
            EXPECT_TRUE(std::equal(ours.samples.end() - static_cast<std::ptrdiff_t>(second), ours.samples.end(),
                                   clean.samples.end() - static_cast<std::ptrdiff_t>(second)));
        }
    }
}

}  // namespace
}  // namespace rorizu
