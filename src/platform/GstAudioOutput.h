#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/GstMediaDevice.h"

namespace rorizu::gst {

// The first of the outputs that answers (each "factory property=value ..."), set up for the player
// and given to the pipeline's playbin as its audio sink; else why none could be had. Sets `pulse`
// when PulseAudio's is chosen. Runs on the pipeline's thread.
[[nodiscard]] std::optional<std::string> ChooseAudioSink(GstMediaDevice::Pipeline& pipe,
                                                         const std::vector<std::string>& outputs, bool& pulse);

}  // namespace rorizu::gst
