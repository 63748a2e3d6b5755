#include "playback/PlaylistCommands.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/CueSheet.h"
#include "playback/CueEntries.h"
#include "playback/Rounding.h"
#include "playback/ShownName.h"
#include "playback/TrackLoading.h"
#include "playlist/M3uFile.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistReading.h"

namespace rorizu {

void PlayCurrentEntry(Player& p)
{
    if (p.playlist.Count() == 0) return;
    // A double-click that made no entry current has nothing to play.
    if (p.playlist.ItemIndex() < 0) return;
    LoadTrack(p, p.playlist.Path(p.playlist.ItemIndex()));
    p.device.SetPosition(0);
    p.store.SetPosition(0);
    p.store.SetMax(p.device.Length());
    p.device.Play();
}

void DeleteCurrentEntry(Playlist& playlist)
{
    for (int i = playlist.Count() - 1; i >= 0; --i) {
        if (i == playlist.ItemIndex()) playlist.Delete(i);
    }
}

void ClearPlaylist(Playlist& playlist)
{
    playlist.Clear();
}

void ReorderPress(PlayerState& state, const Playlist& playlist, int y)
{
    state.ReorderStartY = y;
    state.ReorderIndex = playlist.ItemIndex();
}

int ReorderTarget(int index, int dy, int count)
{
    const double rows = dy / 15.0;
    if (RoundHalfEven(rows) == 0) return index;
    if (dy > 0) {
        const auto target = RoundHalfEven(rows + index + 1);
        // The copy is inserted before the original is deleted, so it ends one place higher.
        return static_cast<int>(target >= count ? count : target) - 1;
    }
    const auto target = RoundHalfEven(rows + index);
    return static_cast<int>(target < 0 ? 0 : target);
}

void ReorderRelease(PlayerState& state, Playlist& playlist, int y)
{
    const int dy = y - state.ReorderStartY;
    const int from = state.ReorderIndex;
    if (RoundHalfEven(dy / 15.0) != 0) {
        const int to = ReorderTarget(from, dy, playlist.Count());
        // Reading the pressed entry fails first when none was current: nothing changes then.
        std::string shown = playlist.Shown(from);
        std::string path = playlist.Path(from);
        const bool wasCurrent = playlist.ItemIndex() == from;
        if (dy > 0) {
            playlist.Insert(to + 1, std::move(shown), std::move(path));
            playlist.Delete(from);
        } else {
            playlist.Insert(to, std::move(shown), std::move(path));
            playlist.Delete(from + 1);
        }
        // The entry the user dragged stays the current one.
        if (wasCurrent) playlist.SetItemIndex(to);
    }
    state.ReorderStartY = 0;
}

namespace {

// Other players know no entry for one track of a sheet, but read a sheet as its tracks: an M3U8
// names the sheet once for a run of its tracks.
// A station keeps the title its list shows it by, for the #EXTINF line before it.
std::vector<PlaylistEntry> WithTracksAsSheets(const Playlist& playlist)
{
    std::vector<PlaylistEntry> written;
    written.reserve(static_cast<std::size_t>(playlist.Count()));
    for (int i = 0; i < playlist.Count(); ++i) {
        const std::string& path = playlist.Path(i);
        const std::optional<CueTrackRef> track = ParseCueTrackPath(path);
        if (!track) {
            written.push_back({path, ListedStationTitle(playlist.Shown(i), path)});
        } else if (written.empty() || written.back().path != track->sheetPath) {
            written.push_back({track->sheetPath, {}});
        }
    }
    return written;
}

}  // namespace

std::string SavePlaylistCommand(const Playlist& playlist, const std::string& chosenName)
{
    if (IsM3u8SaveName(chosenName)) {
        const std::string text = SerializeM3u8(WithTracksAsSheets(playlist));
        if (const std::error_code error = WriteFileAtomically(chosenName, text))
            throw EFCreateError("Cannot create file \"" + chosenName + "\". " + error.message());
        return chosenName;
    }
    std::string fileName = PlaylistFileNameFor(chosenName);
    SavePlaylistFile(fileName, playlist.Paths());
    return fileName;
}

namespace {

// A file by its name; a web address by the name the playlist gives it, or else the whole address
// (its last part may be empty, or a stream's mount point).
std::string ShownEntryName(const PlaylistEntry& entry)
{
    if (!IsWebAddress(entry.path)) return EntryShownName(entry.path, ExtractFileName);
    return std::string(std::string_view(entry.title.empty() ? entry.path : entry.title).substr(0, kShownNameBytes));
}

}  // namespace

void LoadPlaylistCommand(Playlist& playlist, const std::string& fileName)
{
    PlaylistContents contents = ReadPlaylist(fileName);
    std::vector<std::string> shown;
    std::vector<std::string> paths;
    shown.reserve(contents.entries.size());
    paths.reserve(contents.entries.size());
    for (PlaylistEntry& entry : contents.entries) {
        shown.push_back(ShownEntryName(entry));
        paths.push_back(std::move(entry.path));
    }
    playlist.Replace(std::move(shown), std::move(paths));
    TellSkippedEntries(contents, fileName);
}

void DropFilesCommand(Player& p, const std::vector<std::string>& handedOver, const StationTitles& titles)
{
    const std::vector<std::string> paths = WithSheetsAsTracks(handedOver);
    if (paths.empty()) return;
    LoadTrack(p, paths[0], titles.Of(paths[0]));
    p.store.SetMax(p.device.Length());
    AppendDroppedFiles(p.playlist, paths, titles);
    p.playlist.SetItemIndex(p.playlist.Count() - static_cast<int>(paths.size()));
    p.store.SetPosition(0);
    p.device.Play();
}

void AppendDroppedFiles(Playlist& playlist, std::vector<std::string> paths, const StationTitles& titles)
{
    if (paths.size() > 1 || IsCueSheetFileName(paths.empty() ? std::string() : paths[0]))
        paths = WithSheetsAsTracks(std::move(paths));
    for (std::string& path : paths) {
        std::string shown =
            IsWebAddress(path) ? StationShownName(path, titles.Of(path)) : EntryShownName(path, ShownName);
        playlist.Append(std::move(shown), std::move(path));
    }
}

void DropFilesInTurnCommand(Player& p, const std::vector<std::vector<std::string>>& drops, const StationTitles& titles)
{
    const auto last = std::find_if(drops.rbegin(), drops.rend(), [](const auto& drop) { return !drop.empty(); });
    if (last == drops.rend()) return;
    const auto played = std::prev(last.base());
    // The drops before it leave their files listed and nothing else: the one after would have
    // loaded its own over theirs.
    for (auto drop = drops.begin(); drop != played; ++drop) AppendDroppedFiles(p.playlist, *drop, titles);
    DropFilesCommand(p, *played, titles);
}

}  // namespace rorizu
