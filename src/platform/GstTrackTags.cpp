#include "platform/GstTrackTags.h"

#include <memory>
#include <string>
#include <string_view>

#include "platform/GstHandles.h"

namespace rorizu {

namespace {

struct GstSampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using GstSamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;

// A picture larger than this is no cover a panel shows: left out rather than copied about.
constexpr gsize kMaxPictureBytes = 16 * 1024 * 1024;
// GstTagImageType's front cover, read as a plain enum so that libgsttag is not needed for it.
constexpr gint kFrontCover = 1;

std::string Text(const GstTagList* tags, const char* tag)
{
    gchar* value = nullptr;
    if (!gst_tag_list_get_string(tags, tag, &value)) return {};
    GCharPtr owned(value);
    return std::string(owned.get());
}

bool IsFrontCover(GstSample* sample)
{
    const GstStructure* info = gst_sample_get_info(sample);
    const GValue* type = info ? gst_structure_get_value(info, "image-type") : nullptr;
    return type && G_VALUE_HOLDS_ENUM(type) && g_value_get_enum(type) == kFrontCover;
}

// The picture's bytes; `known` itself when it holds the same ones. Tags come again and again while a
// file plays (a VBR MP3's parser tells its bitrate several times a second), each time with the
// same cover, which is then neither copied nor allocated anew.
std::shared_ptr<const std::string> Bytes(GstSample* sample, const std::shared_ptr<const std::string>& known)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!buffer) return nullptr;
    GstMapInfo map{};
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return nullptr;
    std::shared_ptr<const std::string> bytes;
    const std::string_view mapped(reinterpret_cast<const char*>(map.data), map.size);
    if (known && *known == mapped)
        bytes = known;
    else if (map.size > 0 && map.size <= kMaxPictureBytes)
        bytes = std::make_shared<const std::string>(mapped);
    gst_buffer_unmap(buffer, &map);
    return bytes;
}

std::shared_ptr<const std::string> Picture(const GstTagList* tags, const std::shared_ptr<const std::string>& known)
{
    for (const char* tag : {GST_TAG_IMAGE, GST_TAG_PREVIEW_IMAGE}) {
        std::shared_ptr<const std::string> first;
        for (guint i = 0; i < gst_tag_list_get_tag_size(tags, tag); ++i) {
            GstSample* raw = nullptr;
            if (!gst_tag_list_get_sample_index(tags, tag, i, &raw)) continue;
            const GstSamplePtr sample(raw);
            if (IsFrontCover(sample.get())) {
                if (auto bytes = Bytes(sample.get(), known)) return bytes;
            } else if (!first) {
                first = Bytes(sample.get(), known);
            }
        }
        if (first) return first;
    }
    return nullptr;
}

}  // namespace

TrackTags TrackTagsFrom(const GstTagList* tags, const std::shared_ptr<const std::string>& knownPicture)
{
    TrackTags read;
    read.title = Text(tags, GST_TAG_TITLE);
    read.artist = Text(tags, GST_TAG_ARTIST);
    read.album = Text(tags, GST_TAG_ALBUM);
    guint number = 0;
    if (gst_tag_list_get_uint(tags, GST_TAG_TRACK_NUMBER, &number)) read.trackNumber = number;
    read.picture = Picture(tags, knownPicture);
    return read;
}

}  // namespace rorizu
