#include <gtest/gtest.h>

#include <string>

#include "platform/HlsPlaylist.h"

// An HLS stream's playlist told from a station list in the same M3U8 form, by the tags only HLS
// gives.

namespace rorizu {
namespace {

TEST(HlsPlaylist, TheTagsOfSegmentsOrVariantsTellAnHlsStreamFromAStationList)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool hls;
    };
    const Case cases[] = {
        {"a media playlist, as ffmpeg writes it",
         "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\nseg0.ts\n", true},
        {"a master playlist, CR LF",
         "#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=128000,CODECS=\"mp4a.40.2\"\r\nlow/index.m3u8\r\n", true},
        {"behind a byte-order mark", "\xEF\xBB\xBF#EXTM3U\n#EXT-X-TARGETDURATION:6\n", true},
        {"a station list with titles", "#EXTM3U\n#EXTINF:-1,Rorizu FM\nhttp://r/live.mp3\n", false},
        {"a tag only inside a title", "#EXTM3U\n#EXTINF:-1,#EXT-X-TARGETDURATION\nhttp://r/a\n", false},
        {"HLS tags without the header", "#EXT-X-TARGETDURATION:2\nseg0.ts\n", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LooksLikeHlsPlaylist(c.bytes), c.hls) << c.name;
}

}  // namespace
}  // namespace rorizu
