#pragma once
#include <string>
#include <vector>

#include "playback/Player.h"
#include "playlist/StationTitles.h"

namespace rorizu {

// ListBox1DblClick: plays the current entry from its start.
void PlayCurrentEntry(Player& p);
// Delete1Click and BitBtn16Click: removes the current entry, if any. Playback goes on.
void DeleteCurrentEntry(Playlist& playlist);
// BitBtn15Click: removes every entry. Playback goes on.
void ClearPlaylist(Playlist& playlist);

// ListBox1MouseDown, after the list has made the pressed entry current.
void ReorderPress(PlayerState& state, const Playlist& playlist, int y);
// ListBox1MouseUp: moves the pressed entry by whole rows of 15 pixels.
void ReorderRelease(PlayerState& state, Playlist& playlist, int y);
// Where the entry at `index` lands when the pointer moved `dy` pixels (the same index: no move).
int ReorderTarget(int index, int dy, int count);

// BitBtn19Click once the dialog gave a name: writes the path list, as M3U8 to a name ending in
// ".m3u8" (the dialog's second filter), with "#EXTINF:-1,Title" before a station the list shows
// by its playlist's title, else in the player's own format, one path a line and nothing else, as
// every version reads it. Returns the file written.
std::string SavePlaylistCommand(const Playlist& playlist, const std::string& chosenName);
// BitBtn18Click once the dialog gave a name: replaces the playlist by the file's entries, read in
// the format the file holds (ReadPlaylist). Entries left out are told after (ESkippedEntries).
void LoadPlaylistCommand(Playlist& playlist, const std::string& fileName);

// FormDropFiles: appends the dropped files, loads the first and plays it. A web address is listed
// (and captioned while it plays) under the title the hand-over's playlists give it in `titles`.
void DropFilesCommand(Player& p, const std::vector<std::string>& paths, const StationTitles& titles = {});
// The rest of a drop that comes in parts (a folder walked while the drop plays its first file):
// appended as the drop appends them; the current entry and what plays stay.
void AppendDroppedFiles(Playlist& playlist, std::vector<std::string> paths, const StationTitles& titles = {});
// Drops that came in a row from outside (files handed over one call at a time), as one: every
// drop's files are listed in turn, and only the last drop with files is loaded and played (its
// first file), as the drops one by one would leave the player, with one open.
void DropFilesInTurnCommand(Player& p, const std::vector<std::vector<std::string>>& drops,
                            const StationTitles& titles = {});

}  // namespace rorizu
