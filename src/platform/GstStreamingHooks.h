#pragma once
#include <gst/gst.h>

#include "platform/GstMediaDevice.h"

// What GStreamer's streaming threads run for the device: the bus sync handler, about-to-finish,
// the source's and the elements' set-up, the audio sink's pad probe. Each only records what
// happened in the Pipeline it is given (and its GaplessQueue) and tells the news; none reaches
// the device, which a pipeline let go may outlive.
namespace rorizu::gst {

// Connects them to a new pipeline, which must outlive them (they are given its address).
void ConnectStreamingHooks(GstMediaDevice::Pipeline& pipe);
// No more news is told from the pipeline's bus.
void StopTellingNews(GstMediaDevice::Pipeline& pipe);
// The pipeline, let go, is not handed the next file: that goes with the pipeline in use.
void StopHandingOver(GstMediaDevice::Pipeline& pipe);
// Follows the stream starts and segments that reach the audio sink's pad.
void WatchAudioSinkEvents(GstPad* sinkPad, GstMediaDevice::Pipeline& pipe);

}  // namespace rorizu::gst
