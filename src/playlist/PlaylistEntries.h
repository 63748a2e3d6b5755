#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/WebAddress.h"

namespace rorizu {

// One entry a playlist file names: a file's path as file-system bytes, or a web address as written.
struct PlaylistEntry {
    std::string path;
    // The name the playlist gives a web address to show for it; empty when it gives none. A file is
    // shown by its own name.
    std::string title;
};

// What a playlist file holds for the player: its entries in their order, and how many it named
// that the player cannot play (another scheme than file, http or https; a file address of another
// machine or a broken one), left out.
struct PlaylistContents {
    std::vector<PlaylistEntry> entries;
    std::size_t skipped = 0;

    std::vector<std::string> Paths() const;
};

// Adds what a playlist line or field names: a "file:" address as the path it names, a web address
// as it is (with `title`), a path relative to `folder` (the playlist's own; left relative when
// empty) joined to it, an absolute path as it is; anything else of the form "scheme://" is counted
// as skipped.
void AddPlaylistEntry(PlaylistContents& contents, std::string_view entry, std::string_view folder,
                      std::string_view title = {});

// The folder of a playlist file's name, against which its relative entries are read: empty for a
// bare name, "/" for a file in the root.
std::string FolderOfPlaylist(std::string_view fileName);

}  // namespace rorizu
