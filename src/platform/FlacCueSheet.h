#pragma once
#include <optional>
#include <string>

namespace rorizu {

// The text of the CUESHEET tag in a FLAC's Vorbis comments, as rippers embed a sheet; none when the
// file is no FLAC or holds no such tag. Reads only the metadata blocks, at most a few MiB of them.
std::optional<std::string> FindEmbeddedCueSheet(const std::string& path);

// The same, throwing ECueSheetError when there is none.
std::string ReadEmbeddedCueSheet(const std::string& path);

}  // namespace rorizu
