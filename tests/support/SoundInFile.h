#pragma once
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MonitorRecorder.h"
#include "SampleRecorder.h"

// Where a stretch of sound recorded at the monitor lies in the file it was played from: the file is
// decoded here as the player decodes it, and the stretch found in it by the least difference. A file
// of noise, which never repeats itself, is found to the frame, so what a pause skipped or played
// twice shows in a lossy file too, which keeps no numbers.

namespace rorizu::test {

// The file's sound through `chain` (its demuxer and decoder, as the player plugs them), in the
// player's output format (16 bits, 44.1 kHz, two channels); empty when it cannot be decoded. Given
// `from` (in nanoseconds), the paused pipeline makes an accurate flushing seek there first, as a
// resume does; it stops once it holds at least `most` frames.
inline std::vector<Frame> DecodedFrames(const std::string& path, const std::string& chain,
                                        std::optional<gint64> from = std::nullopt,
                                        std::size_t most = std::numeric_limits<std::size_t>::max())
{
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    gchar* location = g_strescape(path.c_str(), nullptr);
    const std::string description = std::string("filesrc location=\"") + location + "\" ! " + chain +
                                    " ! audioconvert ! audioresample ! "
                                    "audio/x-raw,format=S16LE,rate=44100,channels=2 ! appsink name=sink sync=false";
    g_free(location);
    std::unique_ptr<GstElement, GstObjectDeleter> pipeline(gst_parse_launch(description.c_str(), &error));
    if (error) g_error_free(error);
    std::vector<Frame> frames;
    if (!pipeline) return frames;
    std::unique_ptr<GstElement, GstObjectDeleter> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    if (from) {
        gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
        gst_element_get_state(pipeline.get(), nullptr, nullptr, 10 * GST_SECOND);
        gst_element_seek_simple(pipeline.get(), GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), *from);
        gst_element_get_state(pipeline.get(), nullptr, nullptr, 10 * GST_SECOND);
    }
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    while (frames.size() < most) {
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

// The frame of `file` at which `count` recorded frames from `at` begin, searched for between
// `from` and `to`; -1 when nothing there comes within a tenth of the stretch's own energy.
inline std::int64_t WhereInFile(const std::vector<Frame>& file, const std::vector<Frame>& recorded, std::size_t at,
                                std::size_t count, std::int64_t from, std::int64_t to)
{
    if (at + count > recorded.size()) return -1;
    double energy = 0;
    for (std::size_t i = 0; i < count; ++i) energy += double(recorded[at + i].left) * recorded[at + i].left;
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(file.size() - count));
    double best = std::numeric_limits<double>::max();
    std::int64_t bestAt = -1;
    for (std::int64_t k = from; k <= to; ++k) {
        double d = 0;
        for (std::size_t i = 0; i < count && d < best; ++i) {
            const double e = double(recorded[at + i].left) - file[static_cast<std::size_t>(k) + i].left;
            d += e * e;
        }
        if (d < best) {
            best = d;
            bestAt = k;
        }
    }
    return best < energy / 10 ? bestAt : -1;
}

// What was skipped (above 0) or played twice (below 0) of `file` across each silence of at least
// `gapFrames` in the recording, and where its sound was first heard from; a stretch that cannot be
// found is told as the largest jump there is.
struct JumpsInFile {
    std::vector<std::int64_t> acrossSilence;
    std::int64_t heardFrom = -1;
};
inline JumpsInFile JumpsAcrossSilenceInFile(const std::vector<Frame>& file, const std::vector<Frame>& recorded,
                                            std::size_t gapFrames)
{
    constexpr int kQuiet = 64;
    constexpr std::size_t kLongestStretch = 1024, kShortestStretch = 64;
    constexpr std::int64_t kSearch = 44100;  // a second either way of where the sound should be
    const auto quiet = [](const Frame& f) { return std::abs(f.left) <= kQuiet && std::abs(f.right) <= kQuiet; };
    // The stretches of sound between silences of at least gapFrames.
    std::vector<std::pair<std::size_t, std::size_t>> sounds;  // [first, last]
    std::size_t i = 0;
    while (i < recorded.size()) {
        while (i < recorded.size() && quiet(recorded[i])) ++i;
        if (i == recorded.size()) break;
        const std::size_t first = i;
        std::size_t last = i;
        std::size_t run = 0;
        for (; i < recorded.size() && run < gapFrames; ++i) {
            if (quiet(recorded[i])) {
                ++run;
            } else {
                run = 0;
                last = i;
            }
        }
        sounds.emplace_back(first, last);
    }
    JumpsInFile jumps;
    std::int64_t endBefore = -1;
    for (const auto& [first, last] : sounds) {
        // At most 23 ms of it at each end: a pause soon after a resume leaves a short one.
        const std::size_t stretch = std::min(kLongestStretch, last - first + 1);
        if (stretch < kShortestStretch) continue;
        const std::int64_t expected = endBefore < 0 ? 0 : endBefore + 1;
        const std::int64_t start = WhereInFile(file, recorded, first, stretch, expected - kSearch, expected + kSearch);
        if (endBefore < 0) {
            // From the file's first sound on: what comes before it is as quiet as the silence.
            const auto sounding = std::find_if_not(file.begin(), file.end(), quiet);
            jumps.heardFrom = start < 0 ? -1 : start - (sounding - file.begin());
        } else {
            jumps.acrossSilence.push_back(start < 0 ? std::numeric_limits<std::int64_t>::max() : start - endBefore - 1);
        }
        const std::size_t tail = last + 1 - stretch;
        const std::int64_t guess = start < 0 ? expected : start + static_cast<std::int64_t>(tail - first);
        const std::int64_t end = WhereInFile(file, recorded, tail, stretch, guess - kSearch, guess + kSearch);
        endBefore = end < 0 ? -1 : end + static_cast<std::int64_t>(stretch) - 1;
        if (end < 0) return jumps;
    }
    return jumps;
}

}  // namespace rorizu::test
