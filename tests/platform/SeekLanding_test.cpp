#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "SoundInFile.h"
#include "TestKit.h"
#include "platform/WmaDecoder.h"

// A resume goes on from where the pause stood by an accurate flushing seek there: each decoder of the
// lossy formats must then give the file's sound from that very frame on, wherever in a codec frame
// (or, for WMA, after the frame its delay cuts after a flush) the target falls.

namespace rorizu {
namespace {

using test::FixturesDir;

// The first frames a paused pipeline gives after an accurate flushing seek to `ns`.
std::vector<test::Frame> FramesAfterSeek(const std::string& path, const std::string& chain, gint64 ns)
{
    const std::string description = "filesrc location=\"" + path + "\" ! " + chain +
                                    " ! audioconvert ! audioresample ! "
                                    "audio/x-raw,format=S16LE,rate=44100,channels=2 ! appsink name=sink sync=false";
    GError* error = nullptr;
    std::unique_ptr<GstElement, test::GstObjectDeleter> pipeline(gst_parse_launch(description.c_str(), &error));
    if (error) g_error_free(error);
    std::vector<test::Frame> frames;
    if (!pipeline) return frames;
    std::unique_ptr<GstElement, test::GstObjectDeleter> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    gst_element_get_state(pipeline.get(), nullptr, nullptr, 10 * GST_SECOND);
    gst_element_seek_simple(pipeline.get(), GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            ns);
    gst_element_get_state(pipeline.get(), nullptr, nullptr, 10 * GST_SECOND);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    while (frames.size() < 2048) {
        GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink.get()));
        if (!sample) break;
        GstMapInfo map;
        if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
            const auto* s = reinterpret_cast<const std::int16_t*>(map.data);
            for (std::size_t i = 0; i < map.size / 4; ++i) frames.push_back({s[2 * i], s[2 * i + 1]});
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return frames;
}

struct LossyFile {
    const char* file;
    const char* chain;
};

TEST(SeekLanding, AnAccurateSeekInALossyFileGivesTheSoundFromItsTarget)
{
    gst_init(nullptr, nullptr);
    RegisterWmaDecoder();
    for (const LossyFile f :
         {LossyFile{"noise.mp3", "mpegaudioparse ! mpg123audiodec"}, LossyFile{"noise.wma", "asfdemux ! rorizuwmadec"},
          LossyFile{"noise.ogg", "oggdemux ! vorbisdec"}}) {
        SCOPED_TRACE(f.file);
        const std::string path = FixturesDir() + "/" + f.file;
        const std::vector<test::Frame> sound = test::DecodedFrames(path, f.chain);
        ASSERT_GT(sound.size(), std::size_t{7 * 44100}) << "the file cannot be decoded here";
        std::cout << f.file << ": landed off the target by";
        // Targets in the first moments, in the middle of codec frames and on their edges.
        for (std::int64_t target = 1000; target < 6 * 44100; target = target * 3 / 2 + 517) {
            const gint64 ns = static_cast<gint64>(gst_util_uint64_scale(target, GST_SECOND, 44100));
            const std::vector<test::Frame> after = FramesAfterSeek(path, f.chain, ns);
            const std::int64_t at = test::WhereInFile(sound, after, 0, 1024, target - 44100, target + 44100);
            std::cout << ' ' << at - target;
            EXPECT_LE(std::abs(at - target), 1) << "seek to frame " << target << " gave the sound of frame " << at;
        }
        std::cout << " frames\n";
    }
}

}  // namespace
}  // namespace rorizu
