#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rorizu {

// Whether a web address names a station's playlist rather than its stream: its path ends in
// ".pls", ".m3u", ".m3u8" or ".xspf" (in any case, the query and fragment aside).
bool NamesAPlaylist(std::string_view address);

// What a playlist fetched from the network lists. Only web addresses are kept: a page must never
// steer which local file the player opens, so its local paths and "file:" entries are dropped, and
// counted.
struct FetchedPlaylist {
    std::vector<std::string> addresses;
    std::vector<std::string> titles;  // parallel: the title the playlist gives each, or empty
    int droppedLocal = 0;
    // The bytes are no text of any playlist (control bytes, as in a sound file or an image): nothing
    // is read of them.
    bool binary = false;
};

// The entries of a fetched playlist's bytes, read as a playlist file is (by what they hold; an M3U
// without its header by the name `address` ends in). Relative entries stay relative, and are
// dropped with the local ones.
FetchedPlaylist ParseFetchedPlaylist(std::string_view bytes, std::string_view address = {});

// The box's words when a fetched playlist listed local entries.
std::string DroppedLocalEntriesText(const std::string& address, int dropped);

}  // namespace rorizu
