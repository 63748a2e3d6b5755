#pragma once
#include <string_view>

#include "playlist/PlaylistEntries.h"

namespace rorizu {

// Whether a playlist's text (byte-order mark dropped) is the INI-style PLS other players and radio
// stations write: its first line that is not blank is "[playlist]", in any case.
bool IsIniPlsText(std::string_view text);

// The entries of an INI-style PLS: each "FileN=" an entry as AddPlaylistEntry reads it, relative
// paths against `folder`, in the order of their numbers N whatever the order of the lines (a number
// given twice: the later line); "TitleN=" the shown name of a web address; keys in any case, blanks
// around keys and values dropped. "LengthN", "NumberOfEntries" (which writers get wrong) and
// "Version" are not needed; other lines, comments and section headers are passed over.
PlaylistContents ParseIniPlsText(std::string_view bytes, std::string_view folder);

}  // namespace rorizu
