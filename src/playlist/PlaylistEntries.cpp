/*
 * Turns each entry named by a playlist into a playable path or address, or counts it as skipped.
 * AddPlaylistEntry appends to the caller's contents in call order and joins relative entries to
 * the folder that FolderOfPlaylist cuts from the playlist's name.
 */
#include "playlist/PlaylistEntries.h"

#include "playlist/AsciiCase.h"
#include "playlist/FileUri.h"

namespace rorizu {

std::vector<std::string> PlaylistContents::Paths() const
{
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const PlaylistEntry& entry : entries) paths.push_back(entry.path);
    return paths;
}

void AddPlaylistEntry(PlaylistContents& contents, std::string_view entry, std::string_view folder,
                      std::string_view title)
{
    if (entry.empty()) return;
    if (StartsWithIgnoringAsciiCase(entry, "file:")) {
        if (auto path = LocalPathFromFileUri(entry)) {
            contents.entries.push_back({std::move(*path), {}});
        } else {
            ++contents.skipped;
        }
        return;
    }
    // Must precede the general URI test, which counts what it matches as skipped.
    if (IsWebAddress(entry)) {
        contents.entries.push_back({std::string(entry), std::string(title)});
        return;
    }
    if (LooksLikeUri(entry)) {
        ++contents.skipped;
        return;
    }
    if (entry.front() == '/' || folder.empty()) {
        contents.entries.push_back({std::string(entry), {}});
        return;
    }
    std::string path(folder);
    // The root folder already ends in a slash: "/" and "a.mp3" give "/a.mp3".
    if (path.back() != '/') path += '/';
    path += entry;
    contents.entries.push_back({std::move(path), {}});
}

std::string FolderOfPlaylist(std::string_view fileName)
{
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string_view::npos) return {};
    // "/music/a.pls" gives "/music"; "/a.pls" keeps its one slash.
    return std::string(fileName.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace rorizu
