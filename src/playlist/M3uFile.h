#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rorizu {

// Whether a playlist chosen for loading is read as M3U: its name ends in ".m3u" or ".m3u8", in any
// case. Every other name is read as the player's own playlist file.
bool IsM3uFileName(std::string_view fileName);

// The entries of an M3U or M3U8 playlist's bytes, as paths: a UTF-8 byte-order mark at the start is
// dropped; CR LF, LF and CR end lines; blank lines and lines starting with '#' (comments and the
// extended format's directives) are skipped; a "file:" URI gives the path it names, decoded to
// bytes; any other URI is skipped, since only local files are played; a relative path is resolved
// against `folder`, the playlist's own folder (left relative when `folder` is empty).
std::vector<std::string> ParseM3uText(std::string_view bytes, std::string_view folder);

// Reads the playlist file and parses it, relative entries against the file's folder. Raises
// EFOpenError as the player's own playlist file does.
std::vector<std::string> LoadM3uFile(const std::string& fileName);

}  // namespace rorizu
