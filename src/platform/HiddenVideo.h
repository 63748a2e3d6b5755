#pragma once
#include <gst/gst.h>

#include "platform/MediaDevice.h"

// The display window is never shown, so no picture of a video file is ever seen: decoding them would
// cost a core's percent and megabytes of frames for nothing. The picture's size, which the player
// does use, is in the caps of the stream before it is decoded.
namespace rorizu {

// Makes `playbin` hand a video stream on undecoded as soon as its caps carry the picture's size.
// The video sink must then take any caps.
void LeaveVideoUndecoded(GstElement* playbin);

// The natural size that caps describe, decoded or not: the width scaled by the pixel aspect ratio.
// Empty (all 0) when they carry no size.
DisplayRect NaturalSizeFromCaps(const GstCaps* caps);

}  // namespace rorizu
