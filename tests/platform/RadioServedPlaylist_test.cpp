#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "RadioServers.h"
#include "platform/GstMediaDevice.h"

// The GStreamer device on a station's link whose server says it sends a playlist (the test set-up's
// web server, radio-up.sh's /listen?of=FILE&as=TYPE): the open fails at once with a kind of its
// own, for the window to read the playlist; the same bytes under another type, and a real stream,
// are no playlist to it.

namespace rorizu {
namespace {

using test::RadioServers;

std::string Link(const RadioServers& servers, const std::string& file, const std::string& type)
{
    // Every byte but letters and digits escaped: the query would read '+' as a space.
    std::string encoded;
    for (const unsigned char c : type) {
        if (std::isalnum(c)) {
            encoded += static_cast<char>(c);
        } else {
            constexpr const char* kHex = "0123456789ABCDEF";
            encoded += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return servers.Http() + "/listen?of=" + file + "&as=" + encoded;
}

TEST(RadioServedPlaylist, ALinkServedAsAPlaylistFailsTheOpenAsOneNamingItsType)
{
    RadioServers servers;
    struct Case {
        const char* type;
        const char* file;
    };
    const Case cases[] = {
        {"audio/x-scpls", "named.pls"},         {"audio/x-mpegurl", "named.m3u"},
        {"audio/mpegurl", "named.m3u"},         {"application/vnd.apple.mpegurl", "named.m3u"},
        {"APPLICATION/X-MPEGURL", "named.m3u"}, {"application/xspf+xml; charset=utf-8", "named.xspf"},
    };
    GstMediaDevice device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string link = Link(servers, c.file, c.type);
        device.SetFileName(link);
        try {
            device.Open();
            ADD_FAILURE() << "a playlist opened as a stream";
        } catch (const EMCIDeviceError& error) {
            EXPECT_EQ(error.Kind(), DeviceErrorKind::Playlist) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.type), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(link), std::string::npos) << error.what();
        }
        EXPECT_FALSE(device.IsOpen());
    }
    // Text under a type of no playlist is a medium that does not open, as before; then a stream plays.
    device.SetFileName(Link(servers, "named.pls", "text/plain"));
    try {
        device.Open();
        ADD_FAILURE() << "text opened as a stream";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.Kind(), DeviceErrorKind::Medium) << error.what();
    }
    device.SetFileName(servers.Mp3Stream());
    ASSERT_NO_THROW(device.Open());
    EXPECT_TRUE(device.Stream().live);
}

}  // namespace
}  // namespace rorizu
