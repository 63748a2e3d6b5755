#pragma once
#include <gst/gst.h>

// A seek in a Sun/NeXT `.au` file plays on from where it lands. The parser turns the byte segment
// that comes back from the source after a seek into a time segment, and an open end ("to the end of
// the file", -1) into a stop at 0: everything after the seek is clipped, and the stream ends at
// once, at its start. Such a segment, which ends before it begins (or, after a seek to the start,
// from 0 to 0), is made open-ended again.
namespace rorizu::gst {

// When `element` is the .au parser, mends the segments it sends; anything else is left alone.
void KeepAuSegmentsOpenEnded(GstElement* element);

}  // namespace rorizu::gst
