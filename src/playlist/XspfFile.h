#pragma once
#include <string>
#include <string_view>

#include "playlist/PlaylistEntries.h"

namespace rorizu {

// Whether a playlist's text (byte-order mark dropped) is XML, as an XSPF playlist is: its first
// byte that is not blank is '<'. No path the player writes starts so.
bool IsXmlText(std::string_view text);

// The entries of an XSPF playlist's bytes: the first <location> of each <track>, in order. A
// "file:" URI gives the path it names, a web address stays as it is (shown by the track's <title>
// when it has one), a relative reference is decoded and read against `folder`; a track with no
// location, or of another scheme, is counted as skipped. XML that breaks off leaves the tracks
// before the break and says why in `error` (empty when it is well-formed).
PlaylistContents ParseXspfText(std::string_view bytes, std::string_view folder, std::string& error);

}  // namespace rorizu
