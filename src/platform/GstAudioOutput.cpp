#include "platform/GstAudioOutput.h"

#include <gst/gst.h>

#include <sstream>

#include "platform/AppIdentity.h"
#include "platform/GstHandles.h"
#include "platform/GstPipeline.h"
#include "platform/GstStreamingHooks.h"
#include "platform/PulseLoopKeeper.h"

namespace rorizu::gst {

namespace {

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

}  // namespace

std::optional<std::string> ChooseAudioSink(GstMediaDevice::Pipeline& pipe, const std::vector<std::string>& outputs,
                                           bool& pulse)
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
            const GstStructurePtr props(
                gst_structure_new("props", "media.role", G_TYPE_STRING, "music", "application.id", G_TYPE_STRING,
                                  AppIdentity::kId, "application.name", G_TYPE_STRING, AppIdentity::kName,
                                  "application.icon_name", G_TYPE_STRING, AppIdentity::kIconName, nullptr));
            g_object_set(sink.get(), "stream-properties", props.get(), nullptr);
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
        // The sink keeps the last buffer it took in: where it ends tells how far the sound server
        // can have played (GstHeardJoin).
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "enable-last-sample")) {
            g_object_set(sink.get(), "enable-last-sample", TRUE, nullptr);
        }
        // Every file is played in one sample format, at one rate and on two channels: a change of
        // any of them between two files would make the sink open a new stream on the server, a gap
        // of 100 ms or more in the gapless advance. CD audio's rate, which most music comes in.
        // Each held by a handle of its own until the bin holds it: an output given up half-built
        // frees all of it.
        GstElementPtr output = AdoptElement(gst_bin_new("audio-output"));
        GstElementPtr filter = AdoptElement(gst_element_factory_make("capsfilter", nullptr));
        if (!output || !filter) continue;
        GstCapsPtr caps(gst_caps_from_string("audio/x-raw,format=S16LE,rate=44100,channels=2"));
        g_object_set(filter.get(), "caps", caps.get(), nullptr);
        gst_bin_add_many(GST_BIN(output.get()), filter.get(), sink.get(), nullptr);
        GstPadPtr filterPad(gst_element_get_static_pad(filter.get(), "sink"));
        GstPadPtr ghost = AdoptFloating(gst_ghost_pad_new("sink", filterPad.get()));
        if (!ghost || !gst_element_link(filter.get(), sink.get()) || !gst_element_add_pad(output.get(), ghost.get()))
            continue;
        GstPadPtr sinkPad(gst_element_get_static_pad(sink.get(), "sink"));
        WatchAudioSinkEvents(sinkPad.get(), pipe);
        g_object_set(pipe.playbin.get(), "audio-sink", output.get(), nullptr);
        pipe.audioSink = std::move(sink);
        pulse = factory == "pulsesink";
        return std::nullopt;
    }
    return "No sound output: no PulseAudio server answers and no ALSA device can be opened";
}

}  // namespace rorizu::gst
