#include <gtest/gtest.h>

#include <gst/gst.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestKit.h"
#include "platform/SoundFormats.h"
#include "platform/WmaDecoder.h"

// The one list of the formats the player plays, held against what it speaks for: the desktop entry
// it installs, the media types the desktop knows, and the GStreamer elements and Debian packages
// installed here.

namespace rorizu {
namespace {

std::set<std::string> Split(const std::string& text, char by)
{
    std::set<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, by);)
        if (!item.empty()) out.insert(item);
    return out;
}

// The value of `key=` in the desktop entry's main group.
std::string DesktopEntryValue(const std::string& key)
{
    std::ifstream in(test::ScriptsDir() / ".." / "dist" / "io.github.rorizu.Player.desktop");
    EXPECT_TRUE(in.good()) << "no desktop entry beside the scripts";
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    }
    return {};
}

TEST(SoundFormats, TheDesktopEntryOffersThePlayerForEveryTypeItPlaysAndNoOther)
{
    const std::set<std::string> listed = Split(DesktopEntryValue("MimeType"), ';');
    const std::vector<std::string>& played = PlayedMimeTypes();
    EXPECT_EQ(listed, std::set<std::string>(played.begin(), played.end()));
    for (const char* type : {"audio/flac", "audio/x-vorbis+ogg", "audio/x-opus+ogg", "audio/mp4"})
        EXPECT_TRUE(listed.contains(type)) << type;
    EXPECT_FALSE(listed.contains("audio/x-scpls")) << "a playlist is not a song";
}

// Every name is one shared-mime-info knows, as its own or as an alias: a misspelt type would
// never be offered.
TEST(SoundFormats, EveryMediaTypeIsOneTheDesktopKnows)
{
    const std::set<std::string> types = Split(test::ReadText("/usr/share/mime/types"), '\n');
    if (types.empty()) GTEST_SKIP() << "shared-mime-info's database is not installed";
    std::set<std::string> aliases;
    for (const std::string& line : Split(test::ReadText("/usr/share/mime/aliases"), '\n'))
        aliases.insert(line.substr(0, line.find(' ')));
    for (const SoundFormat& format : SoundFormats()) {
        ASSERT_FALSE(format.mimeTypes.empty()) << format.name;
        EXPECT_TRUE(types.contains(std::string(format.mimeTypes.front())))
            << format.name << ": " << format.mimeTypes.front() << " is not shared-mime-info's own name";
        for (std::string_view type : format.mimeTypes)
            EXPECT_TRUE(types.contains(std::string(type)) || aliases.contains(std::string(type)))
                << format.name << ": " << type;
    }
}

TEST(SoundFormats, TheFirstFilterIsTheFiveFormatsAndNoPlaylistIsAmongTheExtensions)
{
    std::vector<std::string> first;
    for (const SoundFormat& format : SoundFormats())
        if (format.firstFilter) first.insert(first.end(), format.extensions.begin(), format.extensions.end());
    EXPECT_EQ(first, (std::vector<std::string>{"mp3", "mid", "midi", "wav", "wma", "wmv"}));
    const std::vector<std::string>& all = SoundFileExtensions();
    for (const char* playlist : {"pls", "m3u", "m3u8", "xspf", "cue", "asx", "wpl"})
        EXPECT_EQ(std::count(all.begin(), all.end(), playlist), 0) << playlist;
    for (const char* ext : {"flac", "ogg", "oga", "opus", "m4a", "mka", "webm", "aiff", "wv", "ape"})
        EXPECT_EQ(std::count(all.begin(), all.end(), ext), 1) << ext;
}

// The Debian package that owns a file, as dpkg knows it (by the path it installed, under /usr); empty
// when none does.
std::string PackageOwning(const std::string& file)
{
    std::error_code error;
    const std::string path = std::filesystem::weakly_canonical(file, error).string();
    const auto out = test::CommandOutput("dpkg -S '" + path + "'");
    if (!out || out->empty()) return {};
    return out->substr(0, out->find(':'));
}

// Each row's package is the one that really holds an element taking those caps here: a reader or
// decoder GStreamer would choose for them comes from a plug-in file of that package. (Installed
// here: the test set-up installs every package the player runs on.)
TEST(SoundFormats, EachDecoderRowNamesThePackageOfAnInstalledElementThatTakesIt)
{
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    RegisterWmaDecoder();
    if (!test::CommandOutput("dpkg --version")) GTEST_SKIP() << "no dpkg here";
    GList* factories = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODABLE | GST_ELEMENT_FACTORY_TYPE_DEMUXER | GST_ELEMENT_FACTORY_TYPE_PARSER,
        GST_RANK_MARGINAL);
    std::map<std::string, std::string> packageOfFile;
    for (const SoundFormat& format : SoundFormats()) {
        for (const DecoderPackage& row : format.decoders) {
            SCOPED_TRACE(std::string(format.name) + ": " + std::string(row.caps));
            GstCaps* caps = gst_caps_from_string(std::string(row.caps).c_str());
            ASSERT_NE(caps, nullptr);
            std::set<std::string> packages;
            for (GList* f = factories; f; f = f->next) {
                auto* factory = GST_ELEMENT_FACTORY(f->data);
                if (!gst_element_factory_can_sink_any_caps(factory, caps)) continue;
                GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
                const char* file = plugin ? gst_plugin_get_filename(plugin) : nullptr;
                if (file) {
                    auto [at, added] = packageOfFile.try_emplace(file);
                    if (added) at->second = PackageOwning(file);
                    packages.insert(at->second);
                } else {
                    // Registered by the player itself: the WMA element over libav's libavcodec.
                    packages.insert("gstreamer1.0-libav");
                }
                if (plugin) gst_object_unref(plugin);
            }
            gst_caps_unref(caps);
            EXPECT_TRUE(packages.contains(std::string(row.package)))
                << "no installed element of " << row.package << " takes them; of: " << [&] {
                       std::string s;
                       for (const auto& p : packages) s += p + " ";
                       return s;
                   }();
        }
    }
    gst_plugin_feature_list_free(factories);
}

}  // namespace
}  // namespace rorizu
