#pragma once
#include <gst/gst.h>

// Each buffer that reaches pulsesink is one write to the sound server, and each write wakes
// libpulse's main loop thread; each buffer taken from the queue in front of the sink wakes the
// decoder's thread behind it. Decoders and parsers hand on 10 to 46 ms at a time, so a playing
// file woke the process 50 to 150 times a second for that alone. Put in front of that queue, the
// batcher joins the sound into pieces of a tenth of a second: the sink then writes once or twice
// for each of the server's requests (some 90 ms of sound each), and the decoder's thread wakes once
// a batch.
//
// What the sink hears and when stays the same: every event that keeps its place in the stream (a
// file's start, its segment, its end, a change of format) hands on what is held before it, a
// buffer that does not follow on from the held ones without a break goes on by itself, and nothing
// is held unless the queue it feeds is well ahead of the sound (kSoundAhead): a preroll, a seek, a
// resume's flush, the first sound of a file and a station's stream that comes as fast as it plays
// pass one buffer at a time, as before.
namespace rorizu {

// How much sound a batch holds before it goes on.
inline constexpr GstClockTime kSoundBatch = 100 * GST_MSECOND;
// How much sound the queue in front of the sink must hold before anything is held back for a batch
// (playbin's holds up to a second).
inline constexpr GstClockTime kSoundAhead = 300 * GST_MSECOND;

// GStreamer's element "rorizusoundbatch", registered once per process; GStreamer must be
// initialised.
void RegisterSoundBatcher();

}  // namespace rorizu
