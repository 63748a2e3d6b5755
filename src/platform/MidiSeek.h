#pragma once
#include <gst/gst.h>

// A seek in a MIDI file lands at once. The MIDI parser seeks by starting the tune over and letting
// the synthesiser's output be clipped downstream: it renders every note up to the target first, so
// that a seek to the second minute is heard seconds later. Between the parser and the synthesiser,
// what comes before the start of the segment is taken in its place without the time passing:
// the instruments, controllers and pitch bends it sets are sent at the start, the 10 ms ticks that
// make the synthesiser render are dropped, and so are the notes begun there (their note-offs are
// sent, and find nothing to end).
namespace rorizu::gst {

// When `element` is the MIDI parser, watches its output so; anything else is left alone.
void LandMidiSeeksAtOnce(GstElement* element);

}  // namespace rorizu::gst
