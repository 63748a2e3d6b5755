#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/PlayerError.h"
#include "playlist/PlaylistEntries.h"

namespace rorizu {

// A playlist read with entries left out that the player cannot play: raised once the rest was
// taken, to say how many.
class ESkippedEntries : public PlayerError {
public:
    using PlayerError::PlayerError;
};

// The one way in to every playlist format. A CUE sheet (by its name) gives its tracks (raises
// ECueSheetError); any other file is read (a regular file of at most 64 MiB: ReadPlaylistBytes)
// for its entries in the format its bytes are in. Raises EFOpenError.
PlaylistContents ReadPlaylist(const std::string& fileName);

// The entries of a playlist's bytes, in the format they are in, which is told by what they hold
// (the first format of the readers' table that knows them, in PlaylistReading.cpp): an INI-style
// PLS, XSPF, M3U, and the player's own list of paths, one a line, as it has always been read.
// `fileName` names where they came from: its folder for relative entries, and its name for an M3U
// without a header. Raises EFOpenError for XML that holds no track before it breaks.
PlaylistContents ParsePlaylist(std::string_view bytes, std::string_view fileName);

// Whether a file handed to the player (the command line, a second start, the desktop's OpenUri, a
// drop) is a playlist to be read rather than a sound to be played: told by its name.
bool IsPlaylistFileName(std::string_view fileName);

// Raises ESkippedEntries for the skipped entries of `fileName`'s contents, if any.
void TellSkippedEntries(const PlaylistContents& contents, std::string_view fileName);

}  // namespace rorizu
