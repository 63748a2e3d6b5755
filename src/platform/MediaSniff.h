#pragma once
#include <string>

namespace rorizu {

// Whether GStreamer's type finders take the start of the file for some kind of media: false for a
// file they know as text or cannot tell at all (an empty file, a page of words named .mp3). Reads
// at most the file's first 64 KiB.
bool LooksLikeMedia(const std::string& path);

}  // namespace rorizu
