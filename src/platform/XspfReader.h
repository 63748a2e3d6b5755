#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rorizu {

// One <track> of an XSPF playlist, as written: its first <location> (a URI reference) and its
// <title>, both with the blanks around them dropped; empty where the track has none.
struct XspfTrack {
    std::string location;
    std::string title;
};

struct XspfTracks {
    std::vector<XspfTrack> tracks;
    // Empty for well-formed XML; else where and why it breaks, the tracks before it kept.
    std::string error;
};

// The tracks of an XSPF playlist's bytes, in their order, with an XML reader that knows every
// encoding XML may be written in. Elements are known by their local names, whatever their
// namespace.
XspfTracks ReadXspfTracks(std::string_view bytes);

}  // namespace rorizu
