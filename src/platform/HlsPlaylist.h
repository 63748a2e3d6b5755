#pragma once
#include <string_view>

namespace rorizu {

// Whether `bytes` begin an HLS playlist: an extended M3U whose tags say it lists the media segments
// of one stream (#EXT-X-TARGETDURATION, which every media playlist gives) or its variants
// (#EXT-X-STREAM-INF), rather than stations. Such a playlist is one stream, played by GStreamer's
// HLS demuxer; the same extension and media types also name station lists.
bool LooksLikeHlsPlaylist(std::string_view bytes);

}  // namespace rorizu
