#include "platform/UnknownLength.h"

#include "platform/GstHandles.h"

namespace rorizu::gst {

std::string NoLengthText(GstElement* playbin)
{
    // The parsers name the codec in the stream's tags, ahead of the decoder.
    std::string what = "this stream";
    GstTagList* raw = nullptr;
    g_signal_emit_by_name(playbin, "get-audio-tags", 0, &raw);
    if (raw) {
        const GstTagListPtr tags(raw);
        gchar* codec = nullptr;
        if (gst_tag_list_get_string(tags.get(), GST_TAG_AUDIO_CODEC, &codec) && codec && *codec) {
            what = std::string("this ") + codec + " stream";
        }
        g_free(codec);
    }
    return "The length of " + what + " cannot be found";
}

}  // namespace rorizu::gst
