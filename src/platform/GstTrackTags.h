#pragma once
#include <gst/gst.h>

#include "platform/MediaDevice.h"

namespace rorizu {

// What a GStreamer tag list says of a track: its texts, its number, its front cover (else the
// first picture it holds).
TrackTags TrackTagsFrom(const GstTagList* tags);

}  // namespace rorizu
