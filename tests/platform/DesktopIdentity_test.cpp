#include <gtest/gtest.h>

#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestKit.h"
#include "platform/GstMediaDevice.h"
#include "platform/PulseWaveVolume.h"
#include "platform/WmaDecoder.h"

// How the player shows itself to the rest of the desktop from the platform's side: the tags the
// media controls show, a missing decoder named with the package that brings it, and the names the
// sound server's mixers and policies see.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::Fixture;
using test::WaitUntil;

std::optional<std::string> Run(const std::string& command)
{
    return test::CommandOutput(command);
}

// The block of `pactl list KIND` (sink-inputs, clients) whose properties hold `marker`; empty when
// there is none.
std::string PactlBlockWith(const std::string& kind, const std::string& heading, const std::string& marker)
{
    const auto out = Run("pactl list " + kind);
    if (!out) return {};
    std::size_t at = 0;
    while ((at = out->find(heading, at)) != std::string::npos) {
        const std::size_t end = out->find(heading, at + heading.size());
        const std::string block = out->substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (block.find(marker) != std::string::npos) return block;
        at = at + heading.size();
    }
    return {};
}

const std::string kIdLine = "application.id = \"io.github.rorizu.Player\"";

TEST(DesktopIdentity, TagsAreReadWhenTheMediumOpens)
{
    GstMediaDevice device;
    device.SetFileName(Fixture("tagged.mp3"));
    ASSERT_NO_THROW(device.Open());
    const TrackTags tags = device.Tags();
    EXPECT_EQ(tags.title, "Тон ля 440");
    EXPECT_EQ(tags.artist, "Rorizu Tests");
    EXPECT_EQ(tags.album, "Fixtures");
    device.SetFileName(Fixture("tone.wav"));
    ASSERT_NO_THROW(device.Open());
    EXPECT_EQ(device.Tags().title, "") << "an untagged file says nothing, and the last file's tags are gone";
    device.Close();
    EXPECT_EQ(device.Tags().artist, "");
}

// A file gone into without a gap shows its own tags, number and cover once it is heard, as an
// opened one does; until then the file before keeps its own.
TEST(DesktopIdentity, TagsOfAFileGoneIntoWithoutAGapAreReadWhenItIsHeard)
{
    const auto bytesOf = [](const char* fixture) {
        const std::vector<char> bytes = test::ReadBytes(Fixture(fixture));
        return std::string(bytes.begin(), bytes.end());
    };
    GstMediaDevice device;
    device.SetFileName(Fixture("album1.mp3"));
    ASSERT_NO_THROW(device.Open());
    const TrackTags first = device.Tags();
    EXPECT_EQ(first.title, "Long One");
    EXPECT_EQ(first.artist, "Artist L");
    EXPECT_EQ(first.trackNumber, 1u);
    ASSERT_TRUE(first.picture) << "the front cover";
    EXPECT_EQ(*first.picture, bytesOf("cover-red.png"));
    EXPECT_TRUE(device.Tags() == first) << "read again, the same";

    device.QueueNext(Fixture("album2.mp3"));
    device.Play();
    std::string wentOn;
    ASSERT_TRUE(WaitUntil(
        [&] {
            device.Pump();
            if (wentOn.empty()) wentOn = device.TakeWentOn();
            if (wentOn.empty()) {
                EXPECT_EQ(device.Tags().title, "Long One") << "not heard yet";
            }
            return !wentOn.empty() && device.Tags().title == "Long Two";
        },
        30s))
        << "went on into " << wentOn << ", its title read as " << device.Tags().title;
    EXPECT_EQ(wentOn, Fixture("album2.mp3"));
    const TrackTags second = device.Tags();
    EXPECT_EQ(second.trackNumber, 2u);
    ASSERT_TRUE(second.picture);
    EXPECT_EQ(*second.picture, bytesOf("cover-blue.png"));
    device.Close();
    EXPECT_FALSE(device.Tags().picture);
}

// With the element that reads or decodes a format taken out of GStreamer's choice (as if its
// package were not installed), the open error names what is missing and the Debian package.
TEST(DesktopIdentity, AMissingDecoderIsNamedWithItsDebianPackage)
{
    struct Case {
        const char* file;
        std::vector<const char*> features;  // what is "not installed"
        const char* package;
    };
    // WMA is decoded by the player's own element over libavcodec, which libav's package brings; its
    // GStreamer plugin decodes it too.
    const Case cases[] = {
        {"tone.wav", {"wavparse"}, "gstreamer1.0-plugins-good"},
        {"tone.wma", {"rorizuwmadec", "avdec_wmav2"}, "gstreamer1.0-libav"},
        {"tone.wma", {"asfdemux"}, "gstreamer1.0-plugins-ugly"},
        {"notes.mid", {"fluiddec"}, "gstreamer1.0-plugins-bad"},
        // libav's decoders of these formats stand in for the usual ones: both go.
        {"tone.flac", {"flacdec", "avdec_flac"}, "gstreamer1.0-plugins-good"},
        {"tone.ogg", {"vorbisdec"}, "gstreamer1.0-plugins-base"},
        {"tone.opus", {"opusdec", "avdec_opus"}, "gstreamer1.0-plugins-base"},
        {"tone.m4a", {"avdec_aac", "avdec_aac_fixed", "faad"}, "gstreamer1.0-libav"},
        {"tone.m4a", {"qtdemux"}, "gstreamer1.0-plugins-good"},
        {"tone.ogg", {"oggdemux"}, "gstreamer1.0-plugins-base"},
    };
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    RegisterWmaDecoder();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " without " + c.features.front());
        std::vector<std::pair<GstPluginFeature*, guint>> hidden;
        for (const char* name : c.features) {
            GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), name);
            ASSERT_NE(feature, nullptr) << name;
            hidden.emplace_back(feature, gst_plugin_feature_get_rank(feature));
            gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
        }
        // A device of its own: the pipeline chooses its elements when it is made.
        GstMediaDevice device;
        device.SetFileName(Fixture(c.file));
        std::string message;
        try {
            device.Open();
        } catch (const EMCIDeviceError& error) {
            message = error.what();
        }
        for (auto [feature, rank] : hidden) {
            gst_plugin_feature_set_rank(feature, rank);
            gst_object_unref(feature);
        }
        EXPECT_NE(message.find("Missing: "), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("(in the Debian package ") + c.package + ")"), std::string::npos) << message;
    }
}

TEST(DesktopIdentity, TheStreamIsAMusicPlayersNamedAsTheDesktopNamesIt)
{
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to look at";
    GstMediaDevice device;
    device.SetFileName(Fixture("tone.wav"));
    ASSERT_NO_THROW(device.Open());
    device.Play();
    std::string block;
    ASSERT_TRUE(
        WaitUntil([&] { return !(block = PactlBlockWith("sink-inputs", "Sink Input #", kIdLine)).empty(); }, 10s))
        << "no stream of the player's on the server";
    EXPECT_NE(block.find("media.role = \"music\""), std::string::npos) << block;
    EXPECT_NE(block.find("application.name = \"Rorizu Player\""), std::string::npos) << block;
    EXPECT_NE(block.find("application.icon_name = \"rorizu-player\""), std::string::npos) << block;
    device.Close();
}

TEST(DesktopIdentity, TheVolumeConnectionIsNamedTheSameWay)
{
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to look at";
    PulseWaveVolume volume(PulseVolumeOptions{std::getenv("PULSE_SERVER")});
    ASSERT_TRUE(volume.HasVolumeControl());
    const std::string block = PactlBlockWith("clients", "Client #", kIdLine);
    ASSERT_FALSE(block.empty()) << "no client of the player's on the server";
    EXPECT_NE(block.find("application.name = \"Rorizu Player\""), std::string::npos) << block;
    EXPECT_NE(block.find("application.icon_name = \"rorizu-player\""), std::string::npos) << block;
    EXPECT_NE(block.find("media.role = \"music\""), std::string::npos) << block;
}

}  // namespace
}  // namespace rorizu
