/*
 * Tells an HLS playlist by its text alone: #EXTM3U first, after an optional UTF-8 byte order mark,
 * then an HLS tag at the start of some later line.
 */
#include "platform/HlsPlaylist.h"

namespace rorizu {

bool LooksLikeHlsPlaylist(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!bytes.starts_with("#EXTM3U")) return false;
    for (std::size_t line = bytes.find('\n'); line != std::string_view::npos; line = bytes.find('\n', line + 1)) {
        // When the newline is the last byte, this is empty and matches neither tag.
        const std::string_view rest = bytes.substr(line + 1);
        if (rest.starts_with("#EXT-X-TARGETDURATION") || rest.starts_with("#EXT-X-STREAM-INF")) return true;
    }
    return false;
}

}  // namespace rorizu
