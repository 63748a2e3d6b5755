#pragma once
#include <gst/gst.h>

#include <cstdint>
#include <optional>

// When the sound output plays what: the audio sink is handed each sample some time before it is
// heard (the sound server's buffer), so what the sink has begun is not yet what is heard. The
// gapless join is told by these once its first sample is heard.
namespace rorizu::gst {

// The running time of the sample heard now: the clock less the pipeline's base time and latency.
// None while the pipeline has no clock (not playing).
std::optional<std::int64_t> HeardRunningTime(GstElement* pipeline);

// The running time at which a segment's first sample is heard; -1 when it has none.
std::int64_t SegmentStartRunningTime(const GstSegment& segment, std::int64_t padOffset);

}  // namespace rorizu::gst
