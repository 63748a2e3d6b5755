#pragma once
#include <gst/gst.h>

#include <cstdint>
#include <optional>

// When the sound output plays what: the audio sink is handed each sample some time before it is
// heard (the sound server's buffer), so what the sink has begun is not yet what is heard. The
// gapless join is told by these once its first sample is heard, and the position is read by them.
namespace rorizu::gst {

// The running time of the sample heard now. An audio sink's own clock follows what the sound server
// has played: through the sink's calibration of that clock against the pipeline's, it gives the
// running time the sample now heard was rendered for. Without one (another sink, or not yet
// calibrated), the pipeline's clock less its base time and latency. None while not playing.
std::optional<std::int64_t> HeardRunningTime(GstElement* pipeline, GstElement* audioSink);

// The position in the stream of the sample heard now, by the sink's own clock; none when it cannot
// tell (then the sink is asked), or -1 while the sound heard is still that of a segment before the
// sink's present one.
std::optional<std::int64_t> HeardStreamTime(GstElement* audioSink);

// The position in the stream of the sound heard now: HeardStreamTime where the sink's clock tells
// it, else the sink's own answer, and never past what the sink has handed the sound server less the
// server's buffer; -1 when neither can tell, or while the sound heard is that of the stream before.
// The sink is asked through `reused`, a position query in time, where one is given.
std::int64_t HeardPosition(GstElement* audioSink, GstQuery* reused = nullptr);

// Where the sound stopped once a pause has taken effect: the sink's clock stands still where the
// sound server stopped the stream, so read then it gives what the server played to the end, which
// `heardWhilePlaying`, read as the pause was asked for, is short of by the time the pause took to
// reach the server (under a millisecond on an idle machine, more on a busy one). That position
// itself where the clock cannot tell.
std::int64_t StoppedPosition(GstElement* audioSink, std::int64_t heardWhilePlaying);

// The running time at which a segment's first sample is heard; -1 when it has none.
std::int64_t SegmentStartRunningTime(const GstSegment& segment, std::int64_t padOffset);

}  // namespace rorizu::gst
