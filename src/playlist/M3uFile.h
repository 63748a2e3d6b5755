#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "playlist/PlaylistEntries.h"

namespace rorizu {

// Whether a playlist without a mark of its own format is read as M3U: its name ends in ".m3u" or
// ".m3u8", in any case.
bool IsM3uFileName(std::string_view fileName);

// The entries of an M3U or M3U8 playlist's bytes: a UTF-8 or UTF-16 byte-order mark at the start
// is dropped (UTF-16 read as UTF-8); CR LF, LF and CR end lines; blank lines and lines starting
// with '#' (comments and the extended format's directives) are skipped, and so is a line holding a
// NUL byte, alone; each other line is an entry as AddPlaylistEntry reads it, relative paths
// against `folder`, the playlist's own folder.
PlaylistContents ParseM3uText(std::string_view bytes, std::string_view folder);

// Whether a name chosen in the save dialog is saved as M3U8 rather than as the player's own list:
// it ends in ".m3u8", in any case.
bool IsM3u8SaveName(std::string_view fileName);

// "#EXTM3U" and every path after it, each followed by LF; a web address with a title after
// "#EXTINF:-1,Title" (line breaks in the title written as spaces), as ParseM3uText reads it back.
// A path that would not read back as itself (one holding a CR, LF or NUL byte, or an empty, blank
// or '#' line) raises EFCreateError naming it.
std::string SerializeM3u8(const std::vector<PlaylistEntry>& entries);
std::string SerializeM3u8(const std::vector<std::string>& paths);

}  // namespace rorizu
