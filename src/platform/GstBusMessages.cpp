#include "platform/GstBusMessages.h"

#include <gst/pbutils/pbutils.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/GstHandles.h"
#include "platform/SoundFormats.h"

namespace rorizu::gst {

namespace {

// An element whose task has stopped short of the end still has its error on the bus this long after.
constexpr std::chrono::milliseconds kGivenUpBound{1000};
constexpr const char* kNoAnswer = "The sound output does not answer";

bool PostedByAudioSink(GstMessage* message, GstElement* playbin)
{
    GstElement* rawSink = nullptr;
    g_object_get(playbin, "audio-sink", &rawSink, nullptr);
    GstElementPtr sink(rawSink);
    return sink && (GST_MESSAGE_SRC(message) == GST_OBJECT(sink.get()) ||
                    gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(sink.get())));
}

// The Debian package that brings what reads or decodes `what` (caps as a missing-plugin message's
// installer detail gives them) in the formats the player plays; empty when none of them takes it.
std::string_view DebianPackageFor(std::string_view what)
{
    const GstCapsPtr wanted(gst_caps_from_string(std::string(what).c_str()));
    if (!wanted) return {};
    for (const SoundFormat& format : SoundFormats()) {
        for (const DecoderPackage& row : format.decoders) {
            const GstCapsPtr caps(gst_caps_from_string(std::string(row.caps).c_str()));
            if (caps && gst_caps_is_subset(wanted.get(), caps.get())) return row.package;
        }
    }
    return {};
}

// Whether the element has done what its task was for: one of its source pads has passed on the end
// of its stream, or is read from downstream, which then does the work (typefind, once it has found
// the type of a file that the demuxer after it reads itself).
bool DoneOrReadFrom(GstElement* element)
{
    return AnyOf<GstPad>(gst_element_iterate_src_pads(element), [](GstPad* pad) {
        if (GST_PAD_MODE(pad) == GST_PAD_MODE_PULL) return true;
        const GstEventPtr eos(gst_pad_get_sticky_event(pad, GST_EVENT_EOS, 0));
        return eos != nullptr;
    });
}

bool HasPausedSinkTask(GstElement* element)
{
    return AnyOf<GstPad>(gst_element_iterate_sink_pads(element),
                         [](GstPad* pad) { return gst_pad_get_task_state(pad) == GST_TASK_PAUSED; });
}

// An element inside the playbin whose streaming task has stopped short of its work: it gave up (a demuxer that cannot
// read its header pauses its task). What it said about it may never reach the bus: decodebin drops the errors of an
// element it is still trying out, and on a busy machine the element's own thread can fail before decodebin has finished
// trying it. What such an element failed at, as a stream error's code and GStreamer's text for it;
// an empty text when none has.
struct GivenUp {
    std::string text;
    gint code = 0;
};
GivenUp GivenUpElement(GstElement* playbin)
{
    GivenUp givenUp;
    AnyOf<GstElement>(gst_bin_iterate_recurse(GST_BIN(playbin)), [&givenUp](GstElement* element) {
        if (!HasPausedSinkTask(element) || DoneOrReadFrom(element)) return false;
        GstElementFactory* factory = gst_element_get_factory(element);
        const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
        givenUp.code = klass && std::strstr(klass, "Demux") ? GST_STREAM_ERROR_DEMUX : GST_STREAM_ERROR_FAILED;
        givenUp.text = GstErrorText(GST_STREAM_ERROR, givenUp.code);
        return true;
    });
    return givenUp;
}

// A demuxer whose task stopped on an error of its own posts that error, then "Internal data stream
// error" with the reason "error". decodebin keeps back the first while it still tries the demuxer
// out and may let the second through once done; the first said what went wrong.
bool DemuxerStoppedOnItsOwnError(GstMessage* message)
{
    GError* raw = nullptr;
    gchar* rawDebug = nullptr;
    gst_message_parse_error(message, &raw, &rawDebug);
    GErrorPtr error(raw);
    GCharPtr debug(rawDebug);
    if (!error || error->domain != GST_STREAM_ERROR || error->code != GST_STREAM_ERROR_FAILED) return false;
    if (!debug || !std::strstr(debug.get(), "reason error")) return false;
    if (!GST_IS_ELEMENT(GST_MESSAGE_SRC(message))) return false;
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(GST_MESSAGE_SRC(message)));
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    return klass && std::strstr(klass, "Demux");
}

}  // namespace

EMCIDeviceError NoAnswer()
{
    return EMCIDeviceError(kNoAnswer, DeviceErrorKind::Output);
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
        if (const std::string_view package = DebianPackageFor(what); !package.empty())
            text += " (in the Debian package " + std::string(package) + ")";
    }
    return text;
}

void DropBusMessages(GstBus* bus)
{
    while (GstMessagePtr message{gst_bus_pop(bus)}) {}
}

std::optional<PipelineFailure> PrerollPipeline(GstElement* playbin, GstBus* bus, const std::atomic<bool>& cancelled,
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
        if (!message) return PipelineFailure{EMCIDeviceError(withMissing(kUnknownError))};
        if (DemuxerStoppedOnItsOwnError(message))
            return PipelineFailure{EMCIDeviceError(withMissing(GstErrorText(GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX))),
                                   GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX};
        GError* raw = nullptr;
        gst_message_parse_error(message, &raw, nullptr);
        const GErrorPtr error(raw);
        return PipelineFailure{EMCIDeviceError(withMissing(ErrorText(message)), ErrorKind(message, playbin)),
                               error ? error->domain : 0, error ? error->code : 0};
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

    using Clock = std::chrono::steady_clock;
    // Since when every look has found an element given up; none (the clock's end) while the last
    // found none. A plain time point: an optional one read GCC's optimiser as maybe unset.
    constexpr Clock::time_point kNotGivenUp = Clock::time_point::max();
    Clock::time_point givenUpSince = kNotGivenUp;
    while (!cancelled) {
        GstMessagePtr message(
            gst_bus_timed_pop_filtered(bus, 50 * GST_MSECOND,
                                       GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT |
                                                      GST_MESSAGE_STREAM_START)));
        if (!message) {
            // Its error may still be on its way; an element that has given up a while later said
            // why to nobody.
            const GivenUp givenUp = GivenUpElement(playbin);
            const Clock::time_point now = Clock::now();
            if (givenUp.text.empty()) {
                givenUpSince = kNotGivenUp;
            } else if (givenUpSince == kNotGivenUp) {
                givenUpSince = now;
            } else if (now - givenUpSince >= kGivenUpBound) {
                return PipelineFailure{EMCIDeviceError(withMissing(givenUp.text)), GST_STREAM_ERROR, givenUp.code};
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
    return PipelineFailure{NoAnswer()};
}

}  // namespace rorizu::gst
