/*
 * Replaces a playlist entry that turned out to be a link to a station playlist with the stations
 * it lists. The entry is located first, then the awaited flag is settled, and only then does the
 * list change. The first station is loaded only if the entry was current and still awaited.
 */
#include "playback/ServedPlaylists.h"

#include "playback/ShownName.h"
#include "playback/StreamTick.h"
#include "playback/TrackLoading.h"

namespace rorizu {

namespace {

int EntryOf(const Playlist& playlist, int index, const std::string& address)
{
    // The given index is tried first, so of two entries with the same address the one asked for
    // wins.
    if (index >= 0 && index < playlist.Count() && playlist.Path(index) == address) return index;
    for (int i = 0; i < playlist.Count(); ++i)
        if (playlist.Path(i) == address) return i;
    return -1;
}

}  // namespace

void PutStationsInPlace(Player& p, int index, const std::string& address, const std::vector<std::string>& stations,
                        const StationTitles& titles)
{
    const int entry = EntryOf(p.playlist, index, address);
    const bool awaited = p.state.AwaitingServedPlaylist != 0 && p.device.FileName() == address;
    // Cleared before the early returns, so a removed entry leaves no wait behind.
    if (awaited) p.state.AwaitingServedPlaylist = 0;
    if (entry < 0) return;
    // Read before the deletion, which may change the current index.
    const bool current = p.playlist.ItemIndex() == entry;
    const bool play = current && awaited;
    if (stations.empty()) {
        if (play) GoPastBrokenStation(p);
        return;
    }
    p.playlist.Delete(entry);
    for (std::size_t i = 0; i < stations.size(); ++i)
        p.playlist.Insert(entry + static_cast<int>(i), StationShownName(stations[i], titles.Of(stations[i])),
                          stations[i]);
    if (!current) return;
    if (!play) {
        p.playlist.SetItemIndex(entry);
        return;
    }
    LoadTrack(p, stations.front(), titles.Of(stations.front()));
    p.store.SetMax(p.device.Length());
    p.playlist.SetItemIndex(entry);
    p.store.SetPosition(0);
    p.device.Play();
}

}  // namespace rorizu
