#pragma once
#include <optional>
#include <string>

namespace rorizu {

// The sheet inside a FLAC: the text of the CUESHEET tag in its Vorbis comments, as rippers embed
// one, else its CUESHEET block (the CD's table of contents, without titles) written as a sheet;
// none when the file is no FLAC or holds neither. Reads only the metadata blocks.
std::optional<std::string> FindEmbeddedCueSheet(const std::string& path);

// The same, throwing ECueSheetError when there is none.
std::string ReadEmbeddedCueSheet(const std::string& path);

}  // namespace rorizu
