#include "platform/UnknownLength.h"

#include <fcntl.h>
#include <gst/base/gsttypefindhelper.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/UniqueFd.h"

namespace rorizu::gst {

namespace {

// Elementary streams that no parser here gives a length at the preroll and that no scan of ours
// counts (raw AAC is counted by AdtsDuration, MPEG audio by Mp3Duration).
constexpr const char* kStreamsOfNoLength[] = {"audio/x-ac3", "audio/x-eac3", "audio/x-dts"};

}  // namespace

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

bool HasNoLengthToFind(const std::string& path)
{
    constexpr std::size_t kHead = 64 * 1024;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) return false;
    std::vector<guint8> head(kHead);
    const ssize_t got = ::pread(fd.Get(), head.data(), head.size(), 0);
    if (got <= 0) return false;
    GstCapsPtr caps(gst_type_find_helper_for_data(nullptr, head.data(), static_cast<gsize>(got), nullptr));
    if (!caps || gst_caps_is_empty(caps.get()) || gst_caps_is_any(caps.get())) return false;
    const gchar* type = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
    for (const char* stream : kStreamsOfNoLength) {
        if (std::strcmp(type, stream) == 0) return true;
    }
    return false;
}

}  // namespace rorizu::gst
