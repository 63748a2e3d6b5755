#include "platform/GstHeardJoin.h"

#include <gst/audio/audio.h>
#include <gst/base/gstbasesink.h>

#include <algorithm>

#include "platform/GstHandles.h"
#include "platform/SinkClockGuard.h"

namespace rorizu::gst {

namespace {

// The running time the sample now played by the sound server was rendered for, by the audio sink's
// own clock; none when the sink has none or has not calibrated it against the pipeline's clock yet.
//
// The sink writes each sample where its clock will stand when the sample is due: the pipeline's
// time (base time + running time + latency) turned into the sink's clock through the calibration
// it took when it began playing. The sink's clock reads the sound server's count of what it has
// played, so turned back the same way it gives the running time of the sample heard now. The
// pipeline's own clock says the same only while the server plays the stream on time: one that
// began late (a sound server waking from rest, or held up) leaves every sample heard later.
// `stopped`: read once paused too, where the clock stands still at what the server played.
std::optional<std::int64_t> SinkHeardRunningTime(GstElement* sink, bool stopped = false)
{
    if (!sink || !GST_IS_AUDIO_BASE_SINK(sink)) return std::nullopt;
    GST_OBJECT_LOCK(sink);
    GstClock* clock = GST_AUDIO_BASE_SINK(sink)->provided_clock;
    if (clock) gst_object_ref(clock);
    const bool playing = GST_STATE(sink) == GST_STATE_PLAYING && GST_STATE_PENDING(sink) == GST_STATE_VOID_PENDING;
    const GstClockTime base = GST_ELEMENT_CAST(sink)->base_time;
    GST_OBJECT_UNLOCK(sink);
    if (!clock) return std::nullopt;
    GstClockTime internal = 0, external = 0, num = 1, denom = 1;
    gst_clock_get_calibration(clock, &internal, &external, &num, &denom);
    // Not asked while it cannot tell, nor just after a start, when asking can spoil it for good. Once
    // paused it is asked only by the pause itself, for where the server stopped.
    if ((!playing && !stopped) || external == 0 || !SinkClockReadable(sink, external)) {
        gst_object_unref(clock);
        return std::nullopt;
    }
    // What the server has played, in the time of the sink's buffer, and where that buffer's time stands
    // on the clock's own.
    // Asked itself: the clock's own read gives the last time it read when the server cannot tell
    // (no timing from it yet, or gone), which would stand still.
    GstAudioClock* audioClock = GST_AUDIO_CLOCK_CAST(clock);
    const GstClockTime played = audioClock->func ? audioClock->func(clock, audioClock->user_data) : GST_CLOCK_TIME_NONE;
    const std::int64_t offset = audioClock->time_offset;
    gst_object_unref(clock);
    if ((!playing && !stopped) || external == 0 || num == 0 || denom == 0 || !GST_CLOCK_TIME_IS_VALID(played))
        return std::nullopt;
    const std::int64_t sinceCalibration =
        static_cast<std::int64_t>(played) + offset - static_cast<std::int64_t>(internal);
    const std::int64_t scaled =
        sinceCalibration >= 0
            ? static_cast<std::int64_t>(gst_util_uint64_scale(static_cast<guint64>(sinceCalibration), num, denom))
            : -static_cast<std::int64_t>(gst_util_uint64_scale(static_cast<guint64>(-sinceCalibration), num, denom));
    // Each sample is rendered this much after its running time.
    GstBaseSink* basesink = GST_BASE_SINK(sink);
    const std::int64_t renderedAfter = static_cast<std::int64_t>(gst_base_sink_get_latency(basesink)) +
                                       gst_base_sink_get_ts_offset(basesink) -
                                       static_cast<std::int64_t>(gst_base_sink_get_render_delay(basesink));
    return static_cast<std::int64_t>(external) + scaled - static_cast<std::int64_t>(base) - renderedAfter;
}

// How much sound the output holds ahead of what it plays: the audio sink's ring buffer (pulsesink's
// is the sound server's buffer for the stream, as the server granted it). None for another sink, or
// before it has its buffer.
std::optional<std::int64_t> OutputBufferNs(GstElement* sink)
{
    if (!GST_IS_AUDIO_BASE_SINK(sink)) return std::nullopt;
    GST_OBJECT_LOCK(sink);
    GstAudioRingBuffer* held = GST_AUDIO_BASE_SINK(sink)->ringbuffer;
    if (held) gst_object_ref(held);
    GST_OBJECT_UNLOCK(sink);
    const GstObjectPtr<GstAudioRingBuffer> ring(held);
    if (!ring) return std::nullopt;
    GST_OBJECT_LOCK(ring.get());
    const bool acquired = ring->acquired;
    const std::int64_t bytes = std::int64_t{ring->spec.segsize} * ring->spec.segtotal;
    const gint bytesPerFrame = GST_AUDIO_INFO_BPF(&ring->spec.info);
    const gint rate = GST_AUDIO_INFO_RATE(&ring->spec.info);
    GST_OBJECT_UNLOCK(ring.get());
    if (!acquired || bytes <= 0 || bytesPerFrame <= 0 || rate <= 0) return std::nullopt;
    return static_cast<std::int64_t>(
        gst_util_uint64_scale(static_cast<guint64>(bytes / bytesPerFrame), GST_SECOND, static_cast<guint64>(rate)));
}

// Where in the stream the last buffer the sink took in begins and ends: the sink has handed the
// sound server everything before it, and is handing it that buffer. Its answer to a position query
// is no such bound: it is the pipeline's clock, stopped only at the end of that buffer.
struct TakenIn {
    std::int64_t segmentStart = 0;
    std::int64_t end = 0;
};
std::optional<TakenIn> LastTakenIn(GstElement* sink)
{
    const GstSamplePtr sample(gst_base_sink_get_last_sample(GST_BASE_SINK(sink)));
    if (!sample) return std::nullopt;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    const GstSegment* segment = gst_sample_get_segment(sample.get());
    if (!buffer || !segment || segment->format != GST_FORMAT_TIME || !GST_BUFFER_PTS_IS_VALID(buffer))
        return std::nullopt;
    guint64 stop = GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
    if (GST_CLOCK_TIME_IS_VALID(segment->stop)) stop = std::min<guint64>(stop, segment->stop);
    const guint64 end = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, stop);
    const guint64 start = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, segment->start);
    if (!GST_CLOCK_TIME_IS_VALID(end) || !GST_CLOCK_TIME_IS_VALID(start)) return std::nullopt;
    return TakenIn{static_cast<std::int64_t>(start), static_cast<std::int64_t>(end)};
}

// The latest that anything the sink has handed the sound server can be heard: the server plays a
// stream's samples only once they have gone through its buffer, which the sink keeps full, so
// nothing after the end of what it has taken in, less that buffer, is heard yet (and nothing
// before the segment's start). Once the sink has the stream's end there is nothing more to fill the
// buffer with: it plays out. None where the sink cannot tell.
//
// The sink's own clock is no bound here: it is the server's estimate, which runs from the moment the
// stream was started, and a server that begins to play it late (one waking from rest takes a second
// and more) leaves it ahead of the sound until its timing has caught up, as long again.
std::optional<std::int64_t> LatestHeard(GstElement* sink)
{
    const std::optional<std::int64_t> buffer = OutputBufferNs(sink);
    if (!buffer) return std::nullopt;
    GST_OBJECT_LOCK(sink);
    const bool ended = GST_BASE_SINK(sink)->eos;
    GST_OBJECT_UNLOCK(sink);
    if (ended) return std::nullopt;
    const std::optional<TakenIn> taken = LastTakenIn(sink);
    if (!taken) return std::nullopt;
    return std::max(std::min(taken->segmentStart, taken->end), taken->end - *buffer);
}

}  // namespace

std::optional<std::int64_t> HeardRunningTime(GstElement* pipeline, GstElement* audioSink)
{
    if (const std::optional<std::int64_t> heard = SinkHeardRunningTime(audioSink)) return heard;
    GstClock* clock = gst_element_get_clock(pipeline);
    if (!clock) return std::nullopt;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(pipeline);
    GstClockTime latency = gst_pipeline_get_latency(GST_PIPELINE(pipeline));
    if (!GST_CLOCK_TIME_IS_VALID(latency)) latency = 0;
    if (!GST_CLOCK_TIME_IS_VALID(now) || !GST_CLOCK_TIME_IS_VALID(base)) return std::nullopt;
    return static_cast<std::int64_t>(now) - static_cast<std::int64_t>(base) - static_cast<std::int64_t>(latency);
}

namespace {

std::optional<std::int64_t> SinkHeardStreamTime(GstElement* audioSink, bool stopped)
{
    const std::optional<std::int64_t> running = SinkHeardRunningTime(audioSink, stopped);
    if (!running) return std::nullopt;
    GST_OBJECT_LOCK(audioSink);
    GstSegment segment;
    gst_segment_copy_into(&GST_BASE_SINK(audioSink)->segment, &segment);
    GST_OBJECT_UNLOCK(audioSink);
    if (segment.format != GST_FORMAT_TIME) return std::nullopt;
    // Before its first sample is heard, a stream begun anew stands at its start; one that follows
    // another in the same running time is not heard at all until then.
    if (*running < static_cast<std::int64_t>(segment.base)) {
        if (segment.base > 0) return -1;
        return static_cast<std::int64_t>(gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, segment.start));
    }
    const guint64 position =
        gst_segment_position_from_running_time(&segment, GST_FORMAT_TIME, static_cast<guint64>(*running));
    if (!GST_CLOCK_TIME_IS_VALID(position)) return -1;
    const guint64 stream = gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, position);
    if (!GST_CLOCK_TIME_IS_VALID(stream)) return -1;
    return static_cast<std::int64_t>(stream);
}

// How much longer than this a pause cannot take to stop the sound: a later clock is no pause's.
constexpr std::int64_t kLongestPause = 5 * GST_SECOND;

}  // namespace

std::optional<std::int64_t> HeardStreamTime(GstElement* audioSink)
{
    return SinkHeardStreamTime(audioSink, false);
}

std::int64_t StoppedPosition(GstElement* audioSink, std::int64_t heardWhilePlaying)
{
    if (!audioSink || heardWhilePlaying < 0) return heardWhilePlaying;
    const std::optional<std::int64_t> stopped = SinkHeardStreamTime(audioSink, true);
    if (!stopped || *stopped < heardWhilePlaying || *stopped - heardWhilePlaying > kLongestPause) {
        return heardWhilePlaying;
    }
    return *stopped;
}

std::int64_t HeardPosition(GstElement* audioSink, GstQuery* reused)
{
    if (!audioSink) return -1;
    const std::optional<std::int64_t> heard = HeardStreamTime(audioSink);
    if (heard && *heard < 0) return -1;
    gint64 handed = -1;
    if (reused) {
        if (gst_element_query(audioSink, reused)) gst_query_parse_position(reused, nullptr, &handed);
    } else if (!gst_element_query_position(audioSink, GST_FORMAT_TIME, &handed)) {
        handed = -1;
    }
    if (handed < 0) return heard ? *heard : -1;
    const std::optional<std::int64_t> latest = LatestHeard(audioSink);
    const std::int64_t bound = latest ? std::min(*latest, handed) : handed;
    if (!heard) return bound;
    // What the sink was handed is heard within the server's buffer and the latency: further behind,
    // the sink's clock was calibrated on a read the server could not give (it then gives the last
    // one), and the sink's answer is the better.
    // The field behind the audio sink's "buffer-time": a property read looks the name up on every
    // tick.
    gint64 bufferUs = 0;
    if (GST_IS_AUDIO_BASE_SINK(audioSink)) {
        GST_OBJECT_LOCK(audioSink);
        bufferUs = static_cast<gint64>(GST_AUDIO_BASE_SINK(audioSink)->buffer_time);
        GST_OBJECT_UNLOCK(audioSink);
    } else if (g_object_class_find_property(G_OBJECT_GET_CLASS(audioSink), "buffer-time")) {
        g_object_get(audioSink, "buffer-time", &bufferUs, nullptr);
    }
    const std::int64_t mostBehind =
        bufferUs * 1000 + static_cast<std::int64_t>(gst_base_sink_get_latency(GST_BASE_SINK(audioSink)));
    if (*heard < handed - mostBehind) return bound;
    return std::min<std::int64_t>(*heard, bound);
}

std::int64_t SegmentStartRunningTime(const GstSegment& segment, std::int64_t padOffset)
{
    if (segment.format != GST_FORMAT_TIME) return -1;
    const guint64 start = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, segment.start);
    if (!GST_CLOCK_TIME_IS_VALID(start)) return -1;
    return static_cast<std::int64_t>(start) + padOffset;
}

}  // namespace rorizu::gst
