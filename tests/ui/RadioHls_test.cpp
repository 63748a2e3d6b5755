#include <gtest/gtest.h>

#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <string>
#include <vector>

#include "RadioServers.h"
#include "TestKit.h"
#include "WebFolder.h"
#include "WindowDriving.h"

// An HLS stream (an .m3u8 of #EXT-X- tags and media segments, made here by ffmpeg from a tone and
// served by a web server of the test's own) in the real window: one entry, played as one stream by
// GStreamer's HLS demuxer, whether its link names it or its server's type says it, and from a local
// M3U8 list, which still loads as a list.

namespace rorizu {
namespace {

using test::PumpUntil;
using test::RadioServers;
using test::WebFolder;
using test::WindowFixture;

constexpr int kBoundMs = 40000;

std::string Joined(const QStringList& errors)
{
    return errors.join(QStringLiteral("; ")).toStdString();
}

// Playing `address` and its sound under way, past the stream's first segment.
bool PlaysPast(WindowFixture& w, const std::string& address, int ms)
{
    MediaDevice& device = *w.app->platform.device;
    return device.FileName() == address && device.Mode() == MediaMode::Playing && device.Position() > ms;
}

// Twelve seconds of a tone in two-second MPEG-TS segments of MP3, with the playlist that lists them.
struct HlsStream {
    HlsStream()
    {
        const std::string dir = tmp.path().string();
        made = test::CommandOutput("cd '" + dir +
                                   "' && ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=660:duration=12 "
                                   "-c:a libmp3lame -b:a 128k -f hls -hls_time 2 -hls_list_size 0 "
                                   "-hls_playlist_type vod -hls_segment_filename 'seg%d.ts' index.m3u8")
                   .has_value() &&
               test::ReadText(dir + "/index.m3u8").find("#EXT-X-TARGETDURATION") != std::string::npos;
        web.emplace(dir);
    }
    test::TempDir tmp{"rorizu-hls"};
    bool made = false;
    std::optional<WebFolder> web;
};

TEST(RadioHls, AnHlsStreamIsOneEntryPlayedAsOneStream)
{
    RadioServers servers;
    const HlsStream hls;
    ASSERT_TRUE(hls.made) << "ffmpeg made no HLS stream";
    const std::string named = hls.web->Address("/index.m3u8");
    struct Case {
        const char* name;
        std::string link;
    };
    const Case cases[] = {
        {"a link ending in .m3u8", named},
        {"a link served as application/vnd.apple.mpegurl",
         hls.web->Address("/listen?of=index.m3u8&as=application%2Fvnd.apple.mpegurl")},
        {"a link served as application/x-mpegURL",
         hls.web->Address("/listen?of=index.m3u8&as=application%2Fx-mpegURL")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w(true);
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        test::DropText(f1, c.link);
        ASSERT_TRUE(PumpUntil([&] { return PlaysPast(w, c.link, 3000); }, kBoundMs))
            << Joined(w.errors) << " / " << w.app->platform.device->FileName();
        EXPECT_EQ(w.app->playlist.Paths(), std::vector<std::string>{c.link});
        EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    }

    // A local M3U8 list that lists the stream and a station loads as that list of two, and the stream
    // in it plays as one.
    const test::TempDir tmp("rorizu-hls-list");
    const std::string list = tmp.path().string() + "/stations.m3u8";
    test::WriteText(list,
                    "#EXTM3U\n#EXTINF:-1,Тон по HLS\n" + named + "\n#EXTINF:-1,Станция\n" + servers.OggStream() + "\n");
    WindowFixture w(true);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(list))});
    test::DropData(f1, data);
    ASSERT_TRUE(PumpUntil([&] { return PlaysPast(w, named, 3000); }, kBoundMs)) << Joined(w.errors);
    EXPECT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{named, servers.OggStream()}));
    EXPECT_EQ(f1.ListBox1->model()->index(0, 0).data().toString().toStdString(), "Тон по HLS");
    EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
}

}  // namespace
}  // namespace rorizu
