/*
 * Replaces playlist files by their entries and passes other paths through in place. Each playlist
 * is read under its own catch, so a failing one does not keep the rest from being taken.
 */
#include "playback/HandedPlaylists.h"

#include <sys/stat.h>

#include "playlist/PlaylistEntries.h"
#include "playlist/PlaylistReading.h"

namespace rorizu {

namespace {

// Follows symbolic links, so a link to a folder counts as one; a path that cannot be queried does
// not.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<std::string> ExpandHandedPlaylists(const std::vector<std::string>& paths,
                                               std::vector<std::exception_ptr>& problems, StationTitles* titles)
{
    std::vector<std::string> expanded;
    expanded.reserve(paths.size());
    for (const std::string& path : paths) {
        // A station's playlist on the web is fetched, not read here.
        if (IsWebAddress(path) || !IsPlaylistFileName(path) || IsFolder(path)) {
            expanded.push_back(path);
            continue;
        }
        try {
            PlaylistContents contents = ReadPlaylist(path);
            // Comes before the loop below, which moves the paths out of the entries.
            if (titles) titles->Keep(contents.entries);
            for (PlaylistEntry& entry : contents.entries) expanded.push_back(std::move(entry.path));
            // Comes last, so that an error thrown here joins the problems with the entries already
            // added.
            TellSkippedEntries(contents, path);
        } catch (...) {
            problems.push_back(std::current_exception());
        }
    }
    return expanded;
}

}  // namespace rorizu
