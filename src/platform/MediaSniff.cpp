/*
 * Reads the head of a file and has GStreamer's type finders judge it, with the file's extension as
 * a hint.
 */
#include "platform/MediaSniff.h"

#include <fcntl.h>
#include <gst/base/gsttypefindhelper.h>

#include <vector>

#include "platform/GstHandles.h"
#include "platform/UniqueFd.h"

namespace rorizu {

bool LooksLikeMedia(const std::string& path)
{
    constexpr std::size_t kHead = 64 * 1024;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; pread then fails on it,
    // and the answer is false.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) return false;
    std::vector<guint8> head(kHead);
    const ssize_t got = ::pread(fd.Get(), head.data(), head.size(), 0);
    if (got <= 0) return false;
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: in "/music.old/track" the dot is at 6
    // and the slash at 10, so there is no extension.
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
    GstCapsPtr caps(gst_type_find_helper_for_data_with_extension(
        nullptr, head.data(), static_cast<gsize>(got), extension.empty() ? nullptr : extension.c_str(), nullptr));
    if (!caps || gst_caps_is_empty(caps.get()) || gst_caps_is_any(caps.get())) return false;
    const gchar* type = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
    return !g_str_has_prefix(type, "text/");
}

}  // namespace rorizu
