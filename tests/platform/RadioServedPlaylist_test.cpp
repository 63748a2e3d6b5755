#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>

#include "DeviceWaits.h"
#include "RadioServers.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// The GStreamer device on a station's link whose server says it sends a playlist (the test set-up's
// web server, radio-up.sh's /listen?of=FILE&as=TYPE): the open returns at once, and the stream's
// break says the server sent a playlist, for the window to read it; the same bytes under another
// type, and a real stream, are no playlist to it.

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

// What the device tells of a link it opened: the break once the connection is over, and whether the
// server said it sends a playlist.
struct Break {
    std::string error;
    bool servedPlaylist = false;
};

Break BreakOf(GstMediaDevice& device, const std::string& link)
{
    device.SetFileName(link);
    EXPECT_NO_THROW(device.Open()) << "a station's open waits for no server";
    device.Play();
    Break broke;
    broke.error = test::PumpUntilError(device, std::chrono::seconds(30));
    EXPECT_FALSE(broke.error.empty()) << "no break";
    broke.servedPlaylist = device.Stream().servedPlaylist;
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    return broke;
}

TEST(RadioServedPlaylist, ALinkServedAsAPlaylistBreaksAsOneNamingItsType)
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
        const Break broke = BreakOf(device, link);
        EXPECT_TRUE(broke.servedPlaylist) << broke.error;
        EXPECT_NE(broke.error.find(c.type), std::string::npos) << broke.error;
        EXPECT_NE(broke.error.find(link), std::string::npos) << broke.error;
    }
    // Text under a type of no playlist is a medium that does not open, as before; then a stream
    // plays, and is no playlist, after one that was.
    const Break text = BreakOf(device, Link(servers, "named.pls", "text/plain"));
    EXPECT_FALSE(text.servedPlaylist) << text.error;
    EXPECT_FALSE(BreakOf(device, Link(servers, "named.pls", "audio/x-scpls")).error.empty());
    device.SetFileName(servers.Mp3Stream());
    ASSERT_NO_THROW(device.Open());
    device.Play();
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            device.Pump();
            return device.Mode() == MediaMode::Playing && device.Position() > 0;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(20)));
    EXPECT_TRUE(device.Stream().live);
    EXPECT_FALSE(device.Stream().servedPlaylist);
    EXPECT_FALSE(device.TakeLastError());
}

}  // namespace
}  // namespace rorizu
