#pragma once
#include <gst/gst.h>

#include <memory>
#include <string>

#include "platform/MediaDevice.h"

namespace rorizu {

// What a GStreamer tag list says of a track: its texts, its number, its front cover (else the
// first picture it holds). A picture of the same bytes as `knownPicture` is that one, not a copy.
TrackTags TrackTagsFrom(const GstTagList* tags, const std::shared_ptr<const std::string>& knownPicture = nullptr);

}  // namespace rorizu
