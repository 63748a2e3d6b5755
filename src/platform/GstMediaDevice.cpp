#include "platform/GstMediaDevice.h"

#include <gst/pbutils/pbutils.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/AppIdentity.h"
#include "platform/AsfDuration.h"
#include "platform/CrossThreadCallback.h"
#include "platform/GstHandles.h"
#include "platform/HiddenVideo.h"
#include "platform/MediaSniff.h"
#include "platform/Mp3Duration.h"
#include "platform/PulseLoopKeeper.h"
#include "platform/SoundServerProbe.h"
#include "platform/StallClock.h"
#include "platform/WmaDecoder.h"

namespace rorizu {

namespace {

// An element whose task has stopped short of the end still has its error on the bus this long after.
constexpr std::chrono::milliseconds kGivenUpBound{1000};
// A seek or a pause on the pipeline's thread is done long before this.
constexpr GstClockTime kSettleTimeout = 5 * GST_SECOND;
constexpr const char* kUnknownError = "Unknown error code";

// How long a command waits on the caller's thread for the pipeline's own: a state change or a seek
// takes milliseconds while the sound server answers. Past it the command completes later, and the
// position and the mode read what the commands asked for meanwhile.
constexpr std::chrono::milliseconds kCommandBound{100};
// A preroll still going after this has the sound server asked whether it answers at all (a file
// may be slow; a server stopped or swapped out never answers), and the caller is let keep its
// window answering while it waits.
constexpr std::chrono::milliseconds kQuietBound{50};
// A server that has left a question unanswered this long does not answer; one that answers, however
// slowly, is asked again after the interval while the wait lasts.
constexpr std::chrono::milliseconds kServerSilenceBound{2000};
constexpr std::chrono::milliseconds kServerAskInterval{500};
// While the server answers, a file may take as long to open as the machine's other work makes it:
// an open fails only when the pipeline's threads have stood still this long (a file system that
// does not answer, say). They have worked in a second when they used this much of a core in it,
// far more than the watch on the server costs.
constexpr std::chrono::seconds kStillBound{20};
constexpr std::chrono::milliseconds kStillWindow{1000};
constexpr std::chrono::milliseconds kStillWork{20};
constexpr const char* kOpenStandsStill = "The file did not open: reading it has stood still for 20 seconds";
constexpr const char* kNoAnswer = "The sound output does not answer";

EMCIDeviceError NoAnswer()
{
    return EMCIDeviceError(kNoAnswer, DeviceErrorKind::Output);
}

// A real file holds a demuxer or two (a tag, then the container). Each tag found in front of the
// stream plugs another tag demuxer in the chain, so a file of thousands of empty tags grows it for
// as long as one lets it, each link dearer than the last.
constexpr int kMaxDemuxers = 16;

// The play flags: audio alone. Nothing ever shows the pictures, so no video is rendered (its
// stream is still there, with the size in its caps); no subtitles, no software volume (the system's
// wave volume is the one volume).
constexpr guint kPlayFlagAudio = 1u << 1;

// MP3 decoders all share one rank, and the tie goes to libav's by name. libav's plugin brings some
// 30 MiB of libraries into the process (video codecs, filters, speech synthesis, TLS) and costs
// twice the CPU; mpg123 decodes MP3 alone. WMA is decoded by libavcodec without that plugin (see
// WmaDecoder.h); the pictures of a WMV are not decoded at all.
void PreferMpg123ForMp3()
{
    const GstObjectPtr<GstPluginFeature> feature(gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec"));
    if (!feature) return;
    gst_plugin_feature_set_rank(feature.get(), GST_RANK_PRIMARY);
}

void InitGstreamer()
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* raw = nullptr;
        if (!gst_init_check(nullptr, nullptr, &raw)) {
            GErrorPtr error(raw);
            failure = error && error->message && *error->message ? error->message : kUnknownError;
            return;
        }
        gst_pb_utils_init();
        PreferMpg123ForMp3();
        RegisterWmaDecoder();
    });
    if (!failure.empty()) throw EMCIDeviceError(failure);
}

std::string ErrorText(GstMessage* message)
{
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    GErrorPtr error(raw);
    return error && error->message && *error->message ? error->message : kUnknownError;
}

std::string GstErrorText(GQuark domain, gint code)
{
    GCharPtr text(gst_error_get_message(domain, code));
    return text && *text ? text.get() : kUnknownError;
}

bool PostedByAudioSink(GstMessage* message, GstElement* playbin)
{
    GstElement* rawSink = nullptr;
    g_object_get(playbin, "audio-sink", &rawSink, nullptr);
    GstElementPtr sink(rawSink);
    return sink && (GST_MESSAGE_SRC(message) == GST_OBJECT(sink.get()) ||
                    gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(sink.get())));
}

// What an error the pipeline posted says failed, by its domain and code: the sound output (its
// sink's own errors, and any error of writing or of a busy resource, which only the output meets
// in a player that writes no files), or else the medium.
DeviceErrorKind ErrorKind(GstMessage* message, GstElement* playbin)
{
    if (PostedByAudioSink(message, playbin)) return DeviceErrorKind::Output;
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    GErrorPtr error(raw);
    if (error && error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
        case GST_RESOURCE_ERROR_OPEN_WRITE:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_WRITE:
        case GST_RESOURCE_ERROR_BUSY:
        case GST_RESOURCE_ERROR_NO_SPACE_LEFT:
            return DeviceErrorKind::Output;
        default:
            break;
        }
    }
    return DeviceErrorKind::Medium;
}

// The text of an error met while playing; one from the sound output says so.
std::string PlaybackErrorText(GstMessage* message, GstElement* playbin)
{
    // The sink's own words name a library call ("pa_stream_writable_size() failed: Connection
    // terminated"); said first what broke, they are clear enough to keep.
    std::string text = ErrorText(message);
    if (PostedByAudioSink(message, playbin)) text = "The sound output stopped: " + text;
    return text;
}

// The Debian package that brings what decodes a media type of the five formats the player opens.
const char* DebianPackageFor(std::string_view caps)
{
    static constexpr std::pair<std::string_view, const char*> kPackages[] = {
        {"audio/mpeg", "gstreamer1.0-plugins-good"},         // mpegaudioparse, mpg123audiodec
        {"audio/x-wav", "gstreamer1.0-plugins-good"},        // wavparse
        {"audio/midi", "gstreamer1.0-plugins-bad"},          // midiparse
        {"audio/x-midi-event", "gstreamer1.0-plugins-bad"},  // fluiddec
        {"video/x-ms-asf", "gstreamer1.0-plugins-ugly"},     // asfdemux (WMA, WMV)
        {"audio/x-wma", "gstreamer1.0-libav"},               // avdec_wmav1, avdec_wmav2
        {"video/x-wmv", "gstreamer1.0-libav"},               // avdec_wmv1, avdec_wmv2, avdec_wmv3
    };
    for (const auto& [type, package] : kPackages) {
        if (caps.starts_with(type) && (caps.size() == type.size() || caps[type.size()] == ',')) return package;
    }
    return nullptr;
}

// What a missing-plugin message asks for, and where Debian has it: "WMA Version 2 decoder (in the
// Debian package gstreamer1.0-libav)". Empty for any other message.
std::string MissingPluginText(GstMessage* message)
{
    if (!gst_is_missing_plugin_message(message)) return {};
    GCharPtr description(gst_missing_plugin_message_get_description(message));
    std::string text = description && *description ? description.get() : "an unknown plug-in";
    // The installer detail ends with what is missing: "decoder-audio/x-wma, wmaversion=(int)2".
    GCharPtr detail(gst_missing_plugin_message_get_installer_detail(message));
    if (detail) {
        const std::string_view d = detail.get();
        const std::size_t bar = d.rfind('|');
        std::string_view what = bar == std::string_view::npos ? d : d.substr(bar + 1);
        for (std::string_view kind : {"decoder-", "encoder-"}) {
            if (what.starts_with(kind)) what.remove_prefix(kind.size());
        }
        if (const char* package = DebianPackageFor(what))
            text += std::string(" (in the Debian package ") + package + ")";
    }
    return text;
}

std::int32_t ToMilliseconds(std::int64_t ns)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ns / GST_MSECOND, 0, INT32_MAX));
}

}  // namespace

// Who is told, from a streaming thread, that the pipeline has news. Shared with every pipeline the
// device has made, so that a streaming thread of one let go never reaches a device gone meanwhile.
struct GstMediaDevice::NewsLine {
    CrossThreadCallback callback;

    void Tell() { callback.Call(); }
};

// What the streaming threads reach: their callbacks are given this, never the device, since a
// pipeline let go may still run after the device has made another one or has gone.
struct GstMediaDevice::Pipeline {
    // First, so that it goes last: the playbin's sinks leave READY before the keeper does.
    std::shared_ptr<PulseLoopKeeper> pulseLoop;
    // Demuxers plugged since the last open began, counted on the streaming threads.
    std::atomic<int> demuxers{0};
    // The audio sink has had a segment since its last stream start: until then it still answers a
    // position in the stream before, and after going on into the next file would read as the end
    // of the one before for a moment.
    std::atomic<bool> segmentSinceStreamStart{true};
    GstElementPtr playbin;
    GstBusPtr bus;
    GstElementPtr audioSink;  // the sink itself, inside the bin that playbin is given
    std::shared_ptr<GaplessQueue> queue;
    std::shared_ptr<NewsLine> news;
};

// An open's or a recovery's preroll, run on the pipeline's thread and waited for on the caller's.
struct GstMediaDevice::PrerollJob {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::optional<EMCIDeviceError> failure;
    // The audio output in use is PulseAudio's (or may be, while it is being chosen).
    bool pulse = true;
    bool chosen = false;
    // The group of streams playbin began the file with, when it said so by the preroll.
    std::optional<unsigned> streamGroup;
    // Set by the caller that gave up waiting: what has not started yet is left undone.
    std::atomic<bool> cancelled{false};

    void Finish(std::optional<EMCIDeviceError> why)
    {
        {
            std::lock_guard lock(mutex);
            failure = std::move(why);
            done = true;
        }
        changed.notify_all();
    }
};

namespace {

void DropBusMessages(GstBus* bus)
{
    while (GstMessagePtr message{gst_bus_pop(bus)}) {}
}

// An output as "factory property=value ...": the element, its properties set; none when the
// factory is not installed or a property cannot be set.
GstElementPtr MakeOutput(const std::string& description, std::string& factory)
{
    std::istringstream words(description);
    words >> factory;
    GstElementPtr sink = AdoptElement(gst_element_factory_make(factory.c_str(), nullptr));
    for (std::string setting; sink && words >> setting;) {
        const auto equals = setting.find('=');
        if (equals == std::string::npos ||
            !g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), setting.substr(0, equals).c_str()))
            return nullptr;
        gst_util_set_object_arg(G_OBJECT(sink.get()), setting.substr(0, equals).c_str(), setting.c_str() + equals + 1);
    }
    return sink;
}

// The first of the outputs that answers, set up and given to playbin; else why none could be had.
// Sets `pulse` when PulseAudio's is chosen.
[[nodiscard]] std::optional<std::string> ChooseAudioSink(GstMediaDevice::Pipeline& pipe,
                                                         const std::vector<std::string>& outputs, bool& pulse)
{
    // Chosen by hand: autoaudiosink falls back to a fake sink without a word when nothing answers,
    // and the user would hear nothing and see no error.
    for (const std::string& description : outputs) {
        std::string factory;
        GstElementPtr sink = MakeOutput(description, factory);
        if (!sink) continue;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "client-name")) {
            g_object_set(sink.get(), "client-name", AppIdentity::kName, nullptr);
        }
        // The sound server's policy and its mixers see a music player, named as the desktop names it.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "stream-properties")) {
            GstStructure* props =
                gst_structure_new("props", "media.role", G_TYPE_STRING, "music", "application.id", G_TYPE_STRING,
                                  AppIdentity::kId, "application.name", G_TYPE_STRING, AppIdentity::kName,
                                  "application.icon_name", G_TYPE_STRING, AppIdentity::kIconName, nullptr);
            g_object_set(sink.get(), "stream-properties", props, nullptr);
            gst_structure_free(props);
        }
        // READY connects to the server or opens the device: an output that cannot do that now
        // would only fail the preroll.
        const bool answers = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        if (answers && factory == "pulsesink" && !pipe.pulseLoop) pipe.pulseLoop = PulseLoopKeeper::Hold(description);
        gst_element_set_state(sink.get(), GST_STATE_NULL);
        if (!answers) continue;
        // The pipeline runs on the system clock rather than the sound server's: after a pause and
        // a resume the server's clock can come back stuck, and the sink then waits on it for ever.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "provide-clock")) {
            g_object_set(sink.get(), "provide-clock", FALSE, nullptr);
        }
        // Nor is the sink slaved to the server's clock: read soon after a flush it can jump by
        // hours, and a slaved sink then drops every sample as late (the position runs, nothing is
        // heard). Unslaved, a sound card's drift from the system clock is mended by the sink's
        // resync once it passes its alignment threshold.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "slave-method")) {
            gst_util_set_object_arg(G_OBJECT(sink.get()), "slave-method", "none");
        }
        // Every file is played in one sample format and on two channels: a change of format between
        // two files would make the sink open a new stream on the server, a gap of some 100 ms in the
        // gapless advance. Rates are left alone: one is the file's own business.
        GstElementPtr output = AdoptElement(gst_bin_new("audio-output"));
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        if (!output || !filter) continue;
        GstCapsPtr caps(gst_caps_from_string("audio/x-raw,format=S16LE,channels=2"));
        g_object_set(filter, "caps", caps.get(), nullptr);
        gst_bin_add_many(GST_BIN(output.get()), filter, sink.get(), nullptr);
        GstPadPtr filterPad(gst_element_get_static_pad(filter, "sink"));
        if (!gst_element_link(filter, sink.get()) ||
            !gst_element_add_pad(output.get(), gst_ghost_pad_new("sink", filterPad.get())))
            continue;
        GstPadPtr sinkPad(gst_element_get_static_pad(sink.get(), "sink"));
        gst_pad_add_probe(
            sinkPad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                const GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
                auto& segmentSeen = static_cast<GstMediaDevice::Pipeline*>(data)->segmentSinceStreamStart;
                if (type == GST_EVENT_STREAM_START) segmentSeen = false;
                if (type == GST_EVENT_SEGMENT) segmentSeen = true;
                return GST_PAD_PROBE_OK;
            },
            &pipe, nullptr);
        g_object_set(pipe.playbin.get(), "audio-sink", output.get(), nullptr);
        pipe.audioSink = std::move(sink);
        pulse = factory == "pulsesink";
        return std::nullopt;
    }
    return "No sound output: no PulseAudio server answers and no ALSA device can be opened";
}

// Whether the element has done what its task was for: one of its source pads has passed on the end
// of its stream, or is read from downstream, which then does the work (typefind, once it has found
// the type of a file that the demuxer after it reads itself).
bool DoneOrReadFrom(GstElement* element)
{
    bool done = false;
    GstIterator* pads = gst_element_iterate_src_pads(element);
    GValue item = G_VALUE_INIT;
    while (!done && gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
        GstPad* pad = GST_PAD(g_value_get_object(&item));
        if (GST_PAD_MODE(pad) == GST_PAD_MODE_PULL) {
            done = true;
        } else if (GstEvent* eos = gst_pad_get_sticky_event(pad, GST_EVENT_EOS, 0)) {
            gst_event_unref(eos);
            done = true;
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
    return done;
}

bool HasPausedSinkTask(GstElement* element)
{
    bool paused = false;
    GstIterator* pads = gst_element_iterate_sink_pads(element);
    GValue item = G_VALUE_INIT;
    while (!paused && gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
        paused = gst_pad_get_task_state(GST_PAD(g_value_get_object(&item))) == GST_TASK_PAUSED;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
    return paused;
}

// An element inside the playbin whose streaming task has stopped short of its work: it gave up (a demuxer that cannot
// read its header pauses its task). What it said about it may never reach the bus: decodebin drops the errors of an
// element it is still trying out, and on a busy machine the element's own thread can fail before decodebin has finished
// trying it. GStreamer's text for what such an element failed at; empty when none has.
std::string GivenUpElementText(GstElement* playbin)
{
    std::string text;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(playbin));
    GValue item = G_VALUE_INIT;
    while (text.empty() && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (HasPausedSinkTask(element) && !DoneOrReadFrom(element)) {
            GstElementFactory* factory = gst_element_get_factory(element);
            const gchar* klass =
                factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
            text = klass && std::strstr(klass, "Demux") ? GstErrorText(GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX)
                                                        : GstErrorText(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return text;
}

// Sets the pipeline to PAUSED on the file it was given and waits until it has prerolled; the error,
// if any. Runs on the pipeline's thread, until done or until `cancelled` is set: the caller, who
// can tell a slow file from a stuck one, decides how long that may take.
std::optional<EMCIDeviceError> PrerollPipeline(GstElement* playbin, GstBus* bus, const std::atomic<bool>& cancelled,
                                               std::optional<guint>& streamGroup)
{
    // A decoder or demuxer that is not installed is asked for before the error that follows; the
    // error alone says only that "a plug-in" is missing.
    std::string missing;
    const auto withMissing = [&missing](std::string error) {
        return missing.empty() ? error : error + " Missing: " + missing;
    };
    const auto note = [&missing](GstMessage* message) {
        if (std::string text = MissingPluginText(message); !text.empty() && missing.find(text) == std::string::npos)
            missing += missing.empty() ? text : "; " + text;
    };
    // The error, with what it says failed.
    const auto failure = [&](GstMessage* message) {
        if (!message) return EMCIDeviceError(withMissing(kUnknownError));
        return EMCIDeviceError(withMissing(ErrorText(message)), ErrorKind(message, playbin));
    };
    const GstStateChangeReturn change = gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_FAILURE) {
        // The element that failed has posted its reason already.
        for (;;) {
            GstMessagePtr message(gst_bus_timed_pop_filtered(bus, 100 * GST_MSECOND,
                                                             GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT)));
            if (!message || GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) return failure(message.get());
            note(message.get());
        }
    }
    if (change != GST_STATE_CHANGE_ASYNC) return std::nullopt;

    std::optional<std::chrono::steady_clock::time_point> givenUpSince;
    while (!cancelled) {
        GstMessagePtr message(
            gst_bus_timed_pop_filtered(bus, 50 * GST_MSECOND,
                                       GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT |
                                                      GST_MESSAGE_STREAM_START)));
        if (!message) {
            // Its error may still be on its way; an element that has given up a while later said
            // why to nobody.
            const std::string givenUp = GivenUpElementText(playbin);
            const auto now = std::chrono::steady_clock::now();
            if (givenUp.empty()) {
                givenUpSince.reset();
            } else if (!givenUpSince) {
                givenUpSince = now;
            } else if (now - *givenUpSince >= kGivenUpBound) {
                return EMCIDeviceError(withMissing(givenUp));
            }
            continue;
        }
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) return failure(message.get());
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_STREAM_START) {
            guint group = 0;
            if (GST_MESSAGE_SRC(message.get()) == GST_OBJECT(playbin) &&
                gst_message_parse_group_id(message.get(), &group))
                streamGroup = group;
            continue;
        }
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ELEMENT) {
            note(message.get());
            continue;
        }
        if (GST_MESSAGE_SRC(message.get()) == GST_OBJECT(playbin)) return std::nullopt;
    }
    return NoAnswer();
}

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

// Puts the play duration the packets hold in place of an ASF header's, as the bytes pass from the
// file to the demuxer: a header that says none makes the stream one of no length that cannot be
// sought (the length alone could be found afterwards; the seeks could not).
GstPadProbeReturn RepairPlayDuration(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) return GST_PAD_PROBE_OK;  // asked before a pull, with nothing pulled yet
    const auto& repair = *static_cast<const AsfPlayDurationRepair*>(data);
    const guint64 offset =
        GST_BUFFER_OFFSET_IS_VALID(buffer) ? GST_BUFFER_OFFSET(buffer) : GST_PAD_PROBE_INFO_OFFSET(info);
    const gsize size = gst_buffer_get_size(buffer);
    if (offset == GST_BUFFER_OFFSET_NONE || repair.offset + 8 <= offset || repair.offset >= offset + size)
        return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    for (guint64 i = 0; i < 8; ++i) {
        const guint64 at = repair.offset + i;
        if (at < offset || at >= offset + size) continue;
        const auto byte = static_cast<guint8>(repair.value >> (8 * i));
        gst_buffer_fill(buffer, static_cast<gsize>(at - offset), &byte, 1);
    }
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

// Called when playbin has made the source of a file, on the thread that opens it or goes on into it.
void SetUpSource(GstElement*, GstElement* source, gpointer)
{
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(source), "location")) return;
    gchar* rawLocation = nullptr;
    g_object_get(source, "location", &rawLocation, nullptr);
    GCharPtr location(rawLocation);
    if (!location) return;
    const std::optional<AsfPlayDurationRepair> repair = RepairForPlayDuration(location.get());
    if (!repair) return;
    GstPadPtr pad(gst_element_get_static_pad(source, "src"));
    if (!pad) return;
    // Owned by the probe from here, freed with it.
    auto* kept = g_new(AsfPlayDurationRepair, 1);
    *kept = *repair;
    gst_pad_add_probe(pad.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_PUSH | GST_PAD_PROBE_TYPE_PULL),
                      RepairPlayDuration, kept, g_free);
}

// The gapless advance, on the streaming thread, when the medium has been read to its end: hands the
// pipeline the queued file. Playbin reads the new URI once this returns.
void HandOverNext(GstElement*, gpointer data)
{
    auto* pipe = static_cast<GstMediaDevice::Pipeline*>(data);
    const std::string uri = pipe->queue->HandOver();
    if (!uri.empty()) g_object_set(pipe->playbin.get(), "uri", uri.c_str(), nullptr);
}

}  // namespace

GstMediaDevice::GstMediaDevice() : GstMediaDevice(std::vector<std::string>{"pulsesink", "alsasink"}) {}

GstMediaDevice::GstMediaDevice(std::vector<std::string> outputs)
    : outputs_(std::move(outputs)), news_(std::make_shared<NewsLine>())
{}

GstMediaDevice::~GstMediaDevice()
{
    // A streaming thread still posting meanwhile finds nobody to tell.
    SetNewsCallback({});
    if (pipeline_) {
        gst_bus_set_sync_handler(pipeline_->bus.get(), nullptr, nullptr, nullptr);
        // The last reference goes with the job, on the pipeline's thread, which then ends.
        worker_->Post([pipe = std::move(pipeline_)] { gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL); });
    }
}

void GstMediaDevice::SetNewsCallback(std::function<void()> callback)
{
    news_->callback.Set(std::move(callback));
}

void GstMediaDevice::RequireOpen() const
{
    if (!open_) throw EMCIDeviceError(kNoDeviceOpen);
}

void GstMediaDevice::EnsurePipeline()
{
    if (pipeline_) return;
    InitGstreamer();
    GstElementPtr playbin = AdoptElement(gst_element_factory_make("playbin", nullptr));
    GstElementPtr videoSink = AdoptElement(gst_element_factory_make("fakesink", nullptr));
    if (!playbin || !videoSink) FailOpen(EMCIDeviceError(GstErrorText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN)));
    GstBusPtr bus(gst_element_get_bus(playbin.get()));
    auto pipeline = std::make_shared<Pipeline>();
    pipeline->playbin = std::move(playbin);
    pipeline->bus = std::move(bus);
    pipeline->queue = queue_;
    pipeline->news = news_;
    pipeline_ = std::move(pipeline);
    worker_ = std::make_unique<PipelineThread>();
    stalled_ = false;
    // The end of a track, or the start of the next one handed over, is otherwise seen on the next
    // tick, up to a tick late: the gap between two tracks would grow by that much. Errors wait for
    // the tick: one raised while opening is the opener's to tell, and a broken playback is not in a
    // hurry.
    gst_bus_set_sync_handler(
        pipeline_->bus.get(),
        [](GstBus*, GstMessage* message, gpointer data) {
            auto* pipe = static_cast<Pipeline*>(data);
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS ||
                (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_START && pipe->queue->HandedOver())) {
                pipe->news->Tell();
            }
            return GST_BUS_PASS;
        },
        pipeline_.get(), nullptr);
    g_signal_connect(pipeline_->playbin.get(), "deep-element-added", G_CALLBACK(CountDemuxers), pipeline_.get());
    g_signal_connect(pipeline_->playbin.get(), "about-to-finish", G_CALLBACK(HandOverNext), pipeline_.get());
    g_signal_connect(pipeline_->playbin.get(), "source-setup", G_CALLBACK(SetUpSource), nullptr);
    // The display window is never shown: the pictures are neither decoded nor rendered; the
    // video stream's caps still carry the natural size. (Rendered, even into a fake sink, a
    // picture stream keeps playbin from going on into the next file: it stalls at the end.)
    LeaveVideoUndecoded(pipeline_->playbin.get());
    g_object_set(pipeline_->playbin.get(), "video-sink", videoSink.get(), "flags", kPlayFlagAudio, nullptr);
    audioSinkSuspect_ = true;
}

void GstMediaDevice::Abandon()
{
    if (!pipeline_) return;
    gst_bus_set_sync_handler(pipeline_->bus.get(), nullptr, nullptr, nullptr);
    // Whatever it still reads is not handed the next file: that goes with the pipeline in use.
    g_signal_handlers_disconnect_by_func(pipeline_->playbin.get(), reinterpret_cast<gpointer>(HandOverNext),
                                         pipeline_.get());
    worker_->Post([pipe = std::move(pipeline_)] { gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL); });
    // Its end waits for the jobs still queued; that wait belongs to nobody's thread.
    std::thread([worker = std::move(worker_)]() mutable { worker.reset(); }).detach();
}

void GstMediaDevice::SetStateLater(int state)
{
    worker_->Post([pipe = pipeline_, state] { gst_element_set_state(pipe->playbin.get(), GstState(state)); });
}

void GstMediaDevice::Settle()
{
    if (!worker_) return;
    // Once a wait has run out, the pipeline's thread is held by something that may last: the
    // commands after it do not wait for it again until it has caught up, so that a handler running
    // several of them is not held several times over.
    if (stalled_ && !worker_->Idle()) return;
    stalled_ = !worker_->WaitIdle(kCommandBound);
}

bool GstMediaDevice::Settled() const
{
    return !worker_ || worker_->Idle();
}

std::string GstMediaDevice::AboutTheFile(const std::string& message) const
{
    std::string text = message.empty() ? kUnknownError : message;
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A name longer than any path names no file: its start and its end say which line it was, and
    // a playlist line of megabytes is not copied from handler to handler.
    constexpr std::size_t kQuotedEnds = PATH_MAX;
    const std::string_view name = fileName_;
    const std::string quoted = name.size() <= 2 * kQuotedEnds ? fileName_
                                                              : std::string(name.substr(0, kQuotedEnds)) + "\u2026" +
                                                                    std::string(name.substr(name.size() - kQuotedEnds));
    return text + ": \"" + quoted + "\"";
}

void GstMediaDevice::FailOpen(const EMCIDeviceError& error)
{
    if (pipeline_) {
        // A pipeline held by what it was waiting for is let go rather than waited for.
        if (Settled()) {
            worker_->Post([pipe = pipeline_] {
                gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL);
                DropBusMessages(pipe->bus.get());
            });
            Settle();
        }
        if (!Settled()) Abandon();
    }
    queue_->Clear();
    // The output may be the cause; the next open chooses it afresh.
    audioSinkSuspect_ = true;
    open_ = false;
    mode_ = MediaMode::NotReady;
    if (*error.what() == '\0') throw EMCIDeviceError(kUnknownError, error.Kind());
    throw error;
}

void GstMediaDevice::Open()
{
    Close();
    // A pipeline still busy with what came before (a server that stopped answering) is not waited
    // for: the new file gets a pipeline of its own, and the server is asked at once.
    const bool held = !Settled();
    if (held) Abandon();
    EnsurePipeline();

    // No file has a name this long: the system refuses it before looking, and the pipeline would
    // only copy it from element to element to say so.
    if (fileName_.size() >= PATH_MAX) FailOpen(EMCIDeviceError(AboutTheFile(std::strerror(ENAMETOOLONG))));
    // filesrc would block for ever opening a FIFO that nobody writes; directories it reports itself.
    struct stat info {};
    if (::stat(fileName_.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        FailOpen(EMCIDeviceError(AboutTheFile(GstErrorText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ))));
    }
    // A path is always a local file: made into a URI here, never taken as one, so no playlist line
    // can reach the network.
    GError* rawError = nullptr;
    GCharPtr uri(gst_filename_to_uri(fileName_.c_str(), &rawError));
    GErrorPtr uriError(rawError);
    if (!uri)
        FailOpen(EMCIDeviceError(AboutTheFile(uriError && uriError->message ? uriError->message : kUnknownError)));
    uri_ = uri.get();

    if (std::optional<EMCIDeviceError> failure = Preroll(held)) {
        // One about the file names it; the sound output's is the same whatever the file.
        if (failure->Kind() == DeviceErrorKind::Output) FailOpen(*failure);
        FailOpen(EMCIDeviceError(AboutTheFile(failure->what()), failure->Kind()));
    }

    ReadDuration();
    ReadNaturalSize();
    ReadTags();
    open_ = true;
    mode_ = MediaMode::Stopped;
    lastPosition_ = 0;
    atEnd_ = false;
    broken_ = false;
}

std::optional<EMCIDeviceError> GstMediaDevice::Preroll(bool askServerAtOnce)
{
    resumeNeedsFlush_ = false;
    auto job = std::make_shared<PrerollJob>();
    const bool choose = audioSinkSuspect_;
    job->pulse = choose || pulseSink_;
    worker_->Post([pipe = pipeline_, job, choose, uri = uri_, outputs = outputs_] {
        if (job->cancelled) return job->Finish(NoAnswer());
        if (choose) {
            bool pulse = false;
            const std::optional<std::string> error = ChooseAudioSink(*pipe, outputs, pulse);
            {
                std::lock_guard lock(job->mutex);
                job->pulse = pulse;
                job->chosen = !error;
            }
            if (error) return job->Finish(EMCIDeviceError(*error, DeviceErrorKind::Output));
        }
        // Set afresh each time: a pipeline made anew after one was let go has none yet.
        g_object_set(pipe->playbin.get(), "uri", uri.c_str(), nullptr);
        DropBusMessages(pipe->bus.get());
        pipe->demuxers = 0;
        std::optional<guint> group;
        std::optional<EMCIDeviceError> failure =
            PrerollPipeline(pipe->playbin.get(), pipe->bus.get(), job->cancelled, group);
        {
            std::lock_guard lock(job->mutex);
            job->streamGroup = group;
        }
        job->Finish(std::move(failure));
    });
    std::optional<EMCIDeviceError> failure =
        WaitForPreroll(*job, askServerAtOnce ? std::chrono::milliseconds(0) : kQuietBound);
    std::lock_guard lock(job->mutex);
    openStreamGroup_ = job->streamGroup;
    if (job->chosen) {
        audioSinkSuspect_ = false;
        pulseSink_ = job->pulse;
    }
    return failure;
}

std::optional<EMCIDeviceError> GstMediaDevice::WaitForPreroll(PrerollJob& job, std::chrono::milliseconds quiet)
{
    const auto start = std::chrono::steady_clock::now();
    std::optional<ServerWatch> server;
    StallClock stall(kStillWindow, kStillWork);
    for (;;) {
        bool pulse = false;
        {
            std::unique_lock lock(job.mutex);
            if (job.changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return job.done; })) return job.failure;
            pulse = job.pulse;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // A slow file, a slow machine or a server that does not answer: only the server can say
        // whether it is the last, and it is asked for as long as the wait lasts.
        if (!server && waited >= quiet && pulse) server.emplace(kServerSilenceBound, kServerAskInterval);
        if (server && server->Silent()) {
            job.cancelled = true;
            return NoAnswer();
        }
        if (stall.StillFor() >= kStillBound) {
            job.cancelled = true;
            return EMCIDeviceError(kOpenStandsStill);
        }
        if (waited >= kQuietBound && waiting_) waiting_();
    }
}

void GstMediaDevice::ReadDuration()
{
    // Read once: the length must not move while the track plays, even when the demuxer later
    // revises its guess.
    gint64 ns = -1;
    if (gst_element_query_duration(pipeline_->playbin.get(), GST_FORMAT_TIME, &ns) && ns > 0) {
        lengthNs_ = ns;
    } else if (auto frames = ScanMp3File(fileName_)) {
        // An MP3 without a Xing/Info header: the demuxer only estimates from the bit rate, and
        // wrongly for variable rates. Counting the frames is exact.
        lengthNs_ = static_cast<std::int64_t>(gst_util_uint64_scale(static_cast<guint64>(frames->samples), GST_SECOND,
                                                                    static_cast<guint64>(frames->sampleRate)));
    } else if (auto ms = AsfPacketsMilliseconds(fileName_)) {
        // An ASF header whose play duration is none or less than its preroll gives no length (the
        // source's repair of it made the demuxer know better, unless the file changed meanwhile):
        // its packets say how long it really is.
        lengthNs_ = *ms * static_cast<std::int64_t>(GST_MSECOND);
    } else {
        lengthNs_ = 0;
    }
    length_ = ToMilliseconds(lengthNs_);
}

void GstMediaDevice::ReadNaturalSize()
{
    natural_ = {};
    gint videoStreams = 0;
    g_object_get(pipeline_->playbin.get(), "n-video", &videoStreams, nullptr);
    if (videoStreams <= 0) return;

    GstPad* rawPad = nullptr;
    g_signal_emit_by_name(pipeline_->playbin.get(), "get-video-pad", 0, &rawPad);
    GstPadPtr pad(rawPad);
    GstCapsPtr caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
    if (!caps) {
        GstElement* rawSink = nullptr;
        g_object_get(pipeline_->playbin.get(), "video-sink", &rawSink, nullptr);
        GstElementPtr sink(rawSink);
        GstPadPtr sinkPad(sink ? gst_element_get_static_pad(sink.get(), "sink") : nullptr);
        caps.reset(sinkPad ? gst_pad_get_current_caps(sinkPad.get()) : nullptr);
    }
    natural_ = NaturalSizeFromCaps(caps.get());
}

void GstMediaDevice::ReadTags()
{
    tags_ = {};
    // What reached the first audio stream by the preroll, the container's tags among them; a video
    // without sound says it on its picture's stream.
    GstTagList* raw = nullptr;
    g_signal_emit_by_name(pipeline_->playbin.get(), "get-audio-tags", 0, &raw);
    if (!raw) g_signal_emit_by_name(pipeline_->playbin.get(), "get-video-tags", 0, &raw);
    if (!raw) return;
    std::unique_ptr<GstTagList, decltype(&gst_tag_list_unref)> tags(raw, &gst_tag_list_unref);
    const auto text = [&tags](const char* tag) {
        gchar* value = nullptr;
        if (!gst_tag_list_get_string(tags.get(), tag, &value)) return std::string();
        GCharPtr owned(value);
        return std::string(owned.get());
    };
    tags_ = {text(GST_TAG_TITLE), text(GST_TAG_ARTIST), text(GST_TAG_ALBUM)};
}

void GstMediaDevice::Close()
{
    if (!open_) return;
    if (queue_->HandedOver()) {
        // What the pipeline made of the next file may still report: the next open gets a new one.
        Abandon();
    } else {
        worker_->Post([pipe = pipeline_] {
            gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL);
            DropBusMessages(pipe->bus.get());
        });
        Settle();
    }
    queue_->Clear();
    wentOn_.clear();
    open_ = false;
    mode_ = MediaMode::NotReady;
    lengthNs_ = 0;
    length_ = 0;
    lastPosition_ = 0;
    atEnd_ = false;
    broken_ = false;
    natural_ = {};
    tags_ = {};
    // What broke the closed medium is no news once another is opened or asked for.
    lastError_.clear();
}

void GstMediaDevice::DrainBus()
{
    // While the pipeline's thread is at work the bus is its own: a preroll there waits on it.
    if (!open_ || !Settled()) return;
    // Everything but these three is dropped on the way: state changes, tags, a stale ASYNC_DONE.
    while (GstMessagePtr message{gst_bus_pop_filtered(
        pipeline_->bus.get(), GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_STREAM_START))}) {
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            // An error while the next file is handed over and not yet begun is that file's: it is
            // not gone into, nor queued again, and its Open will tell. The pipeline that met it goes
            // too, with whatever of that file it still holds: the rest of the bus is its own.
            if (queue_->HandedOver()) {
                refusedNext_ = queue_->Queued();
                TakeBack({});
                return;
            }
            if (!broken_) BreakPlayback(PlaybackErrorText(message.get(), pipeline_->playbin.get()));
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_STREAM_START) {
            if (GST_MESSAGE_SRC(message.get()) != GST_OBJECT(pipeline_->playbin.get())) continue;
            // The open file's own start can still be on the bus when the next one is handed over
            // (a short file is read to its end at once): only another group of streams is the next.
            guint group = 0;
            const bool grouped = gst_message_parse_group_id(message.get(), &group);
            if (grouped && openStreamGroup_ && group == *openStreamGroup_) continue;
            if (queue_->HandedOver()) {
                GoOnIntoHandedOver();
            }
            if (grouped) openStreamGroup_ = group;
        } else if (mode_ == MediaMode::Playing && !broken_) {
            // Stopped at the end: the position reads exactly the length, as the tick compares them.
            // What is still queued came too late to be gone into.
            queue_->Clear();
            mode_ = MediaMode::Stopped;
            atEnd_ = true;
            lastPosition_ = length_;
            SetStateLater(GST_STATE_PAUSED);
        }
    }
}

void GstMediaDevice::BreakPlayback(const std::string& message)
{
    QueryPosition();
    // Torn down at once, so a dead server gives one error and not one per read.
    worker_->Post([pipe = pipeline_] {
        gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL);
        DropBusMessages(pipe->bus.get());
    });
    // A file handed over and not begun is not gone into: Recover prerolls the open one again.
    queue_->Clear();
    broken_ = true;
    audioSinkSuspect_ = true;
    mode_ = MediaMode::Stopped;
    if (lastError_.empty()) lastError_ = message;
}

bool GstMediaDevice::Recover()
{
    if (!broken_) return true;
    std::string error;
    if (std::optional<EMCIDeviceError> failure = Preroll()) error = failure->what();
    if (!error.empty()) {
        if (Settled()) {
            SetStateLater(GST_STATE_NULL);
        } else {
            Abandon();
            EnsurePipeline();
        }
        if (lastError_.empty()) lastError_ = error;
        mode_ = MediaMode::Stopped;
        return false;
    }
    broken_ = false;
    if (!atEnd_ && lastPosition_ > 0) SeekAndWait(std::int64_t{lastPosition_} * GST_MSECOND);
    return true;
}

void GstMediaDevice::PauseAndWait()
{
    worker_->Post([pipe = pipeline_] {
        gst_element_set_state(pipe->playbin.get(), GST_STATE_PAUSED);
        gst_element_get_state(pipe->playbin.get(), nullptr, nullptr, kSettleTimeout);
    });
    resumeNeedsFlush_ = true;
}

void GstMediaDevice::StartPlaying()
{
    // pulsesink paused soon after it started can stay silent for good once set playing again (its
    // stream underflows and is never fed). A flushing seek to where it stands resets its buffer.
    if (resumeNeedsFlush_) SeekAndWait(std::int64_t{QueryPosition()} * GST_MSECOND);
    SetStateLater(GST_STATE_PLAYING);
    mode_ = MediaMode::Playing;
}

void GstMediaDevice::SeekAndWait(std::int64_t ns)
{
    resumeNeedsFlush_ = false;
    worker_->Post([pipe = pipeline_, ns] {
        GstEvent* seek =
            gst_event_new_seek(1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                               GST_SEEK_TYPE_SET, ns, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        if (!gst_element_send_event(pipe->playbin.get(), seek)) return;
        // The flush has made the pipeline lose its preroll before send_event returns, so this waits
        // for the new one. Not an ASYNC_DONE from the bus: the bin gives it a seqnum of its own, and
        // one left over from an earlier pause would end the wait before the seek has landed. An
        // error during the seek stays on the bus for the next drain.
        gst_element_get_state(pipe->playbin.get(), nullptr, nullptr, kSettleTimeout);
    });
}

std::int32_t GstMediaDevice::QueryPosition()
{
    if (atEnd_) return length_;
    if (broken_) return lastPosition_;
    // Mid-way through a state change or a seek the pipeline's answer is not yet what was asked.
    if (!Settled()) return lastPosition_;
    if (!pipeline_->segmentSinceStreamStart) return lastPosition_;
    // The audio sink alone knows: asked, playbin asks every sink through its bins.
    gint64 ns = -1;
    if ((pipeline_->audioSink && gst_element_query_position(pipeline_->audioSink.get(), GST_FORMAT_TIME, &ns) &&
         ns >= 0) ||
        (gst_element_query_position(pipeline_->playbin.get(), GST_FORMAT_TIME, &ns) && ns >= 0)) {
        lastPosition_ = std::min(ToMilliseconds(ns), length_);
    }
    return lastPosition_;
}

void GstMediaDevice::Play()
{
    RequireOpen();
    DrainBus();
    if (mode_ == MediaMode::Playing) return;
    if (!Recover()) return;
    if (QueryPosition() >= length_) {
        SeekAndWait(0);
        atEnd_ = false;
        lastPosition_ = 0;
    }
    StartPlaying();
    Settle();
}

void GstMediaDevice::Stop()
{
    RequireOpen();
    DrainBus();
    if (mode_ == MediaMode::Playing && !broken_) {
        QueryPosition();
        PauseAndWait();
        Settle();
    }
    mode_ = MediaMode::Stopped;
    DropQueued();
}

void GstMediaDevice::Pause()
{
    RequireOpen();
    DrainBus();
    if (mode_ == MediaMode::Playing) {
        QueryPosition();
        PauseAndWait();
        mode_ = MediaMode::Paused;
        DropQueued();
        Settle();
    } else if (mode_ == MediaMode::Paused) {
        if (!Recover()) return;
        StartPlaying();
        Settle();
    }
}

std::int32_t GstMediaDevice::Position()
{
    if (!open_) return 0;
    DrainBus();
    return QueryPosition();
}

void GstMediaDevice::SetPosition(std::int32_t ms)
{
    RequireOpen();
    DrainBus();
    const std::int32_t target = std::clamp(ms, 0, length_);
    // A medium that played to its end already stands there: the tick's move to the end then costs
    // nothing, whatever a damaged index would make of a seek.
    if (atEnd_ && target == length_ && mode_ != MediaMode::Playing) {
        mode_ = MediaMode::Stopped;
        return;
    }
    mode_ = MediaMode::Stopped;
    if (!DropQueued()) return;
    lastPosition_ = target;
    atEnd_ = false;
    if (!Recover()) return;
    PauseAndWait();
    // The very end is kept as the length itself: a seek there lands on whatever the last frame gives.
    const std::int64_t ns = target == length_ ? lengthNs_ : std::int64_t{target} * GST_MSECOND;
    SeekAndWait(ns);
    atEnd_ = target == length_;
    Settle();
}

std::int32_t GstMediaDevice::Length()
{
    RequireOpen();
    return length_;
}

MediaMode GstMediaDevice::Mode()
{
    if (!open_) return MediaMode::NotReady;
    DrainBus();
    return mode_;
}

void GstMediaDevice::GetDisplayRect(DisplayRect& rect)
{
    if (!open_ || natural_.width <= 0 || natural_.height <= 0) return;
    rect = natural_;
}

void GstMediaDevice::SetDisplayRect(const DisplayRect& rect)
{
    // The display is never shown, so no picture is drawn anywhere: the rectangle is taken, as the
    // loading rule gives it, and nothing more.
    (void)rect;
}

std::optional<std::string> GstMediaDevice::TakeLastError()
{
    DrainBus();
    if (lastError_.empty()) return std::nullopt;
    return std::exchange(lastError_, {});
}

std::string GstMediaDevice::QueuedNext()
{
    return queue_->Queued();
}

void GstMediaDevice::QueueNext(const std::string& path)
{
    if (path == queue_->Queued() || (!path.empty() && path == refusedNext_)) return;
    refusedNext_.clear();
    GaplessQueue::Entry next;
    if (!path.empty() && open_) {
        // Only what Open would take, nothing it refuses before the preroll, and nothing that is
        // plainly no media (a text file, an empty one): taking a file back costs the open one a
        // pipeline built anew. One that fails all the same is taken back when its error comes.
        struct stat info {};
        GCharPtr uri(gst_filename_to_uri(path.c_str(), nullptr));
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && uri && LooksLikeMedia(path)) {
            next = {path, uri.get()};
        } else {
            refusedNext_ = path;
        }
    }
    ReplaceQueued(std::move(next));
}

void GstMediaDevice::GoOnIntoHandedOver()
{
    fileName_ = queue_->TakeHandedOver();
    GCharPtr uri(gst_filename_to_uri(fileName_.c_str(), nullptr));
    uri_ = uri ? uri.get() : "";
    ReadDuration();
    ReadNaturalSize();
    ReadTags();
    lastPosition_ = 0;
    atEnd_ = false;
    wentOn_ = fileName_;
}

std::string GstMediaDevice::TakeWentOn()
{
    if (open_) DrainBus();
    return std::exchange(wentOn_, {});
}

bool GstMediaDevice::ReplaceQueued(GaplessQueue::Entry next)
{
    if (queue_->HandedOver() && !broken_) return TakeBack(std::move(next));
    queue_->Clear();
    if (!next.path.empty()) queue_->Queue(std::move(next));
    return true;
}

bool GstMediaDevice::TakeBack(GaplessQueue::Entry next)
{
    // The pipeline has begun setting up the next file behind the open one. It is let go with all it
    // made of that file, whose threads may still be winding down and reporting: the open file gets
    // a pipeline of its own, where it stood, playing again when it played.
    queue_->Clear();
    const std::int32_t at = QueryPosition();
    const bool wasPlaying = mode_ == MediaMode::Playing;
    Abandon();
    EnsurePipeline();
    if (std::optional<EMCIDeviceError> failure = Preroll()) {
        BreakPlayback(failure->what());
        return false;
    }
    if (at > 0) SeekAndWait(std::int64_t{at} * GST_MSECOND);
    if (wasPlaying) StartPlaying();
    Settle();
    // Queued only now: what is left of the open file is likely read to its end already. The end
    // then comes as usual.
    if (!next.path.empty()) queue_->Queue(std::move(next));
    return true;
}

}  // namespace rorizu
