#include "platform/GstStreamingHooks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "platform/AsfDuration.h"
#include "platform/AuSegment.h"
#include "platform/GstBusMessages.h"
#include "platform/GstHandles.h"
#include "platform/GstHeardJoin.h"
#include "platform/GstPipeline.h"
#include "platform/GstStreamNews.h"
#include "platform/MidiSeek.h"
#include "platform/Mp3Duration.h"
#include "platform/WaveMpegRepair.h"

namespace rorizu::gst {

namespace {

// A real file holds a demuxer or two (a tag, then the container). Each tag found in front of the
// stream plugs another tag demuxer in the chain, so a file of thousands of empty tags grows it for
// as long as one lets it, each link dearer than the last.
constexpr int kMaxDemuxers = 16;

// Called on a streaming thread for every element plugged anywhere in the playbin.
void CountDemuxers(GstBin*, GstBin*, GstElement* element, gpointer data)
{
    auto* pipe = static_cast<GstMediaDevice::Pipeline*>(data);
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    if (!klass || !std::strstr(klass, "Demux")) return;
    if (pipe->demuxers.fetch_add(1) + 1 != kMaxDemuxers + 1) return;
    // Refused in GStreamer's own words for a stream it cannot take apart. Posted on the pipeline's
    // bus itself: decodebin keeps back the errors of an element it is still trying out.
    GErrorPtr error(g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX,
                                        GstErrorText(GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX).c_str()));
    gst_bus_post(pipe->bus.get(), gst_message_new_error(GST_OBJECT(element), error.get(),
                                                        "demuxers nested deeper than any real file holds"));
}

// Bytes put in place of a file's own as they pass from the file to the demuxer.
struct BytePatch {
    guint64 offset = 0;  // from the file's start
    std::array<guint8, 8> bytes{};
    gsize size = 0;
};

// What a file's bytes are changed in, if anything. An ASF header that says no play duration gets
// the one its packets hold: such a header makes the stream one of no length that cannot be sought
// (the length alone could be found afterwards; the seeks could not). An MP3 whose LAME-format tag
// another encoder named (ffmpeg's libmp3lame among them) is given LAME's name, the only one
// GStreamer's parser reads the encoder's delay and padding under: it then cuts them, and the
// length, the seeks and the joins between files agree with the sound. An MP3 data chunk of a WAVE
// gets a size a WAVE parser can take.
std::optional<BytePatch> PatchFor(const char* location)
{
    BytePatch patch;
    if (const std::optional<AsfPlayDurationRepair> repair = RepairForPlayDuration(location)) {
        patch.offset = repair->offset;
        for (gsize i = 0; i < 8; ++i) patch.bytes[i] = static_cast<guint8>(repair->value >> (8 * i));
        patch.size = 8;
        return patch;
    }
    if (const std::optional<WaveDataSizeRepair> size = RepairForWaveDataSize(location)) {
        patch.offset = size->offset;
        for (gsize i = 0; i < 4; ++i) patch.bytes[i] = static_cast<guint8>(size->value >> (8 * i));
        patch.size = 4;
        return patch;
    }
    if (const std::optional<Mp3EncoderGap> gap = ReadMp3EncoderGap(location); gap && !gap->namedLame) {
        patch.offset = gap->nameOffset;
        std::memcpy(patch.bytes.data(), "LAME", 4);
        patch.size = 4;
        return patch;
    }
    return std::nullopt;
}

GstPadProbeReturn ApplyPatch(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) return GST_PAD_PROBE_OK;  // asked before a pull, with nothing pulled yet
    const auto& patch = *static_cast<const BytePatch*>(data);
    const guint64 offset =
        GST_BUFFER_OFFSET_IS_VALID(buffer) ? GST_BUFFER_OFFSET(buffer) : GST_PAD_PROBE_INFO_OFFSET(info);
    const gsize size = gst_buffer_get_size(buffer);
    if (offset == GST_BUFFER_OFFSET_NONE || patch.offset + patch.size <= offset || patch.offset >= offset + size)
        return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    for (gsize i = 0; i < patch.size; ++i) {
        const guint64 at = patch.offset + i;
        if (at < offset || at >= offset + size) continue;
        gst_buffer_fill(buffer, static_cast<gsize>(at - offset), &patch.bytes[i], 1);
    }
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

// Called when playbin has made the source of a file, on the thread that opens it or goes on into it.
void SetUpSource(GstElement* playbin, GstElement* source, gpointer)
{
    gst::SetUpNetworkSource(playbin, source);
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(source), "location")) return;
    gchar* rawLocation = nullptr;
    g_object_get(source, "location", &rawLocation, nullptr);
    GCharPtr location(rawLocation);
    if (!location) return;
    const std::optional<BytePatch> patch = PatchFor(location.get());
    if (!patch) return;
    GstPadPtr pad(gst_element_get_static_pad(source, "src"));
    if (!pad) return;
    // Owned by the probe from here, freed with it.
    auto* kept = g_new(BytePatch, 1);
    *kept = *patch;
    gst_pad_add_probe(pad.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_PUSH | GST_PAD_PROBE_TYPE_PULL),
                      ApplyPatch, kept, g_free);
}

// Called on a streaming thread for every element plugged anywhere in the playbin: the parsers
// whose seeks need mending are mended.
void MendParsers(GstBin*, GstBin*, GstElement* element, gpointer)
{
    LandMidiSeeksAtOnce(element);
    KeepAuSegmentsOpenEnded(element);
}

// The gapless advance, on the streaming thread, when the medium has been read to its end: hands the
// pipeline the queued file. Playbin reads the new URI once this returns.
void HandOverNext(GstElement*, gpointer data)
{
    auto* pipe = static_cast<GstMediaDevice::Pipeline*>(data);
    const std::string uri = pipe->queue->HandOver();
    if (!uri.empty()) g_object_set(pipe->playbin.get(), "uri", uri.c_str(), nullptr);
}

// The end of a track, or the start of the next one handed over, is otherwise seen on the next
// tick, up to a tick late: the gap between two tracks would grow by that much. Errors wait for
// the tick: one raised while opening is the opener's to tell, and a broken playback is not in a
// hurry.
GstBusSyncReply TellTheNews(GstBus*, GstMessage* message, gpointer data)
{
    auto* pipe = static_cast<GstMediaDevice::Pipeline*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS ||
        (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_START && pipe->queue->HandedOver())) {
        pipe->news->Tell();
    }
    return GST_BUS_PASS;
}

GstPadProbeReturn FollowSinkEvents(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* pipe = static_cast<GstMediaDevice::Pipeline*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    const GstEventType type = GST_EVENT_TYPE(event);
    if (type == GST_EVENT_STREAM_START) {
        pipe->segmentSinceStreamStart = false;
        if (pipe->queue->HandedOver()) {
            pipe->sinkBeganHandedOver = true;
            pipe->joinRunningNs = -1;
        }
    }
    if (type == GST_EVENT_SEGMENT) {
        pipe->segmentSinceStreamStart = true;
        // The file handed over is heard from its first segment's start on, once the sound before it
        // has been played out.
        if (pipe->sinkBeganHandedOver && pipe->joinRunningNs < 0) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            const std::int64_t start = segment ? SegmentStartRunningTime(*segment, gst_pad_get_offset(pad)) : -1;
            // One that cannot tell is taken as heard at once.
            pipe->joinRunningNs = std::max<std::int64_t>(start, 0);
        }
    }
    return GST_PAD_PROBE_OK;
}

// The sound each buffer brings to the sink, in the one output format (16 bits, two channels, 44.1
// kHz) when the buffer does not say.
GstPadProbeReturn CountSinkSound(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) return GST_PAD_PROBE_OK;
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    const std::int64_t ns = GST_CLOCK_TIME_IS_VALID(duration)
                                ? static_cast<std::int64_t>(duration)
                                : static_cast<std::int64_t>(gst_buffer_get_size(buffer)) * GST_SECOND / (44100 * 4);
    static_cast<GstMediaDevice::Pipeline*>(data)->flow.Take(std::chrono::nanoseconds(ns));
    return GST_PAD_PROBE_OK;
}

}  // namespace

void ConnectStreamingHooks(GstMediaDevice::Pipeline& pipe)
{
    gst_bus_set_sync_handler(pipe.bus.get(), TellTheNews, &pipe, nullptr);
    g_signal_connect(pipe.playbin.get(), "deep-element-added", G_CALLBACK(CountDemuxers), &pipe);
    g_signal_connect(pipe.playbin.get(), "deep-element-added", G_CALLBACK(MendParsers), nullptr);
    g_signal_connect(pipe.playbin.get(), "about-to-finish", G_CALLBACK(HandOverNext), &pipe);
    g_signal_connect(pipe.playbin.get(), "source-setup", G_CALLBACK(SetUpSource), nullptr);
}

void StopTellingNews(GstMediaDevice::Pipeline& pipe)
{
    gst_bus_set_sync_handler(pipe.bus.get(), nullptr, nullptr, nullptr);
}

void StopHandingOver(GstMediaDevice::Pipeline& pipe)
{
    g_signal_handlers_disconnect_by_func(pipe.playbin.get(), reinterpret_cast<gpointer>(HandOverNext), &pipe);
}

void WatchAudioSinkEvents(GstPad* sinkPad, GstMediaDevice::Pipeline& pipe)
{
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, FollowSinkEvents, &pipe, nullptr);
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, CountSinkSound, &pipe, nullptr);
}

}  // namespace rorizu::gst
