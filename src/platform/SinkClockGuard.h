#pragma once
#include <gst/gst.h>

// When the audio sink's own clock may be read. A pulsesink's clock is libpulse's reading of the
// stream's played time. Read in the moment after the sink sets its stream going again (libpulse 16
// takes that moment for one a little ahead, by the time its last timing request took), the reading
// can come out negative and be taken unsigned: some 5 million hours. libpulse never lets the
// reading go back, so from then on every start calibrates the sink that far ahead: the sink writes
// its sound there and waits for ever for room in the server's buffer, reading Playing, silent, the
// position standing still, until a new stream is made. So, after each start, the clock is read only
// once the sink has calibrated it for that start and a moment has passed since.
namespace rorizu::gst {

// Before the pipeline is set playing: until the sink has started anew, its clock is not read.
void ExpectSinkStart(GstElement* sink);

// Whether the sink's clock may be read now; `external` is its calibration's external time as it
// stands. Each start calibrates it anew, just after setting the stream going.
bool SinkClockReadable(GstElement* sink, GstClockTime external);

}  // namespace rorizu::gst
