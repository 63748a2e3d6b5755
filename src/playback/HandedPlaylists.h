#pragma once
#include <exception>
#include <string>
#include <vector>

#include "playlist/StationTitles.h"

namespace rorizu {

// Paths handed to the player from outside (the command line, a second start, the desktop's
// OpenUri, a drop) with each playlist file among them (by its name: IsPlaylistFileName; a folder
// so named stays a folder) replaced by its entries, in their order, so that the drop's rules see
// only what is to be played. A playlist that cannot be read adds nothing; it, and one whose
// entries were left out in part, leaves its error in `problems`, to be told once the rest is
// taken. The titles the playlists give their web addresses are kept in `titles`, when given.
std::vector<std::string> ExpandHandedPlaylists(const std::vector<std::string>& paths,
                                               std::vector<std::exception_ptr>& problems,
                                               StationTitles* titles = nullptr);

}  // namespace rorizu
