#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/WmaDecoder.h"

// The player's WMA decoder against libav's own GStreamer element, which decodes with the same
// library: what the player plays must be what it played before, sample for sample.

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
    } cases[] = {{"tone.wma", "avdec_wmav2"}, {"video.wmv", "avdec_wmav2"}, {"mono-v1.wma", "avdec_wmav1"}};
    for (const auto& [file, libavDecoder] : cases) {
        SCOPED_TRACE(file);
        const Decoded ours = Decode(file, "rorizuwmadec");
        const Decoded libav = Decode(file, libavDecoder);
        EXPECT_EQ(ours.decoder, "rorizuwmadec");
        ASSERT_GT(libav.samples.size(), 44100u) << "at least a second of sound";
        EXPECT_EQ(ours.times, libav.times);
        ASSERT_EQ(ours.samples.size(), libav.samples.size());
        EXPECT_EQ(std::memcmp(ours.samples.data(), libav.samples.data(), ours.samples.size() * sizeof(float)), 0);
    }
}

}  // namespace
}  // namespace rorizu
