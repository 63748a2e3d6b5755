#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace rorizu {

// Bytes of a name shown at most. A file's name holds 255 bytes at most on Linux; a playlist line may
// hold megabytes, and the name is copied on every tick. Far more than any window shows of it.
inline constexpr std::size_t kShownNameBytes = 8192;

// The text after the last '/' or '\' of a path; the whole path when it has neither; empty when
// the path ends with one; its first kShownNameBytes bytes when it is longer. Playlists written on
// other systems use '\'.
std::string ShownName(std::string_view path);

// The text after the last '/', '\' or the drive colon ("D:song.wav"); the whole path when it has
// none of them. Any other colon is an ordinary file-name character here. At most kShownNameBytes
// of it, as every shown name.
std::string ExtractFileName(std::string_view path);

// The name a web address is listed under: the title its playlist gives the station, else its host
// and path (ShownName). At most kShownNameBytes of it.
std::string StationShownName(std::string_view address, std::string_view title);

// The title a listed station's entry shows, or empty when it shows a name made of its address alone
// (its host and path, or the whole address as a loaded playlist lists an untitled one): the stream's
// own name (icy-name) then names it while it plays.
std::string ListedStationTitle(std::string_view shown, std::string_view address);

}  // namespace rorizu
