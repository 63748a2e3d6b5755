#pragma once
#include <gst/gst.h>

#include <string>

// A stream prerolled with no length that anything can find (raw AC-3, E-AC-3 or DTS: no container,
// no index, and a parser that only guesses one after it has read a while). The player's rules need
// the length to tell the end of a track, so such a file is refused with a box that says what it
// holds, rather than played as a track of no length, ended at once and skipped without a word.
namespace rorizu::gst {

// "The length of this AC-3 (ATSC A/52) stream cannot be found": the first audio stream of the
// playbin, as GStreamer names its codec.
std::string NoLengthText(GstElement* playbin);

// True when the file, by what its first bytes hold, is such a stream: the gapless advance does not
// hand it to the pipeline, whose length query is not to be trusted at the moment it goes on into
// the next file (it may still answer the file before's), so that the advance's open refuses it.
// `path` is raw file-system bytes.
bool HasNoLengthToFind(const std::string& path);

}  // namespace rorizu::gst
