#pragma once
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "playlist/StationTitles.h"

namespace rorizu::ui {

// Station links that name a playlist (".pls", ".m3u", ".m3u8", ".xspf") among entries handed to
// the player, fetched off the user-interface thread (at most 1 MiB, 5 s each) and replaced by the
// web addresses they list; the entries then come back, in their order, on the user-interface
// thread, with the titles the playlists give them; an HLS stream's playlist is no list of stations,
// and its link stays as it is. What could not be fetched, and the local entries
// a fetched playlist listed (never taken), are told once for the whole hand-over. Also a station's
// link that the device found served as a playlist, read for the stations to put in its place.
class StationPlaylists : public QObject {
public:
    // `take` gets the entries once the playlists among them are fetched; `tell` what went wrong.
    StationPlaylists(std::function<void(std::vector<std::string>, StationTitles)> take,
                     std::function<void(std::string)> tell);
    // Ends the fetches under way (each within a second) and drops what they bring.
    ~StationPlaylists() override;
    StationPlaylists(const StationPlaylists&) = delete;
    StationPlaylists& operator=(const StationPlaylists&) = delete;

    // Takes `entries` when one of them names a playlist, to hand them on later with `titles` (the
    // hand-over's own) and those the fetched playlists give; false, taking nothing, when none does.
    bool Take(const std::vector<std::string>& entries, const StationTitles& titles);
    // Reads the playlist at `address`, a web address whose server turned out to send one (the
    // device found its type for it one), whatever its name; `put` gets its stations, with the titles
    // it gives them (none when it could not be read, which is told). False, reading nothing, when
    // the address came from a playlist fetched before: one that lists itself ends.
    bool ReadServed(const std::string& address, std::function<void(std::vector<std::string>, StationTitles)> put);

private:
    void Fetch(std::vector<std::string> entries, StationTitles titles, bool firstIsPlaylist,
               std::function<void(std::vector<std::string>, StationTitles)> hand);

    std::function<void(std::vector<std::string>, StationTitles)> take_;
    std::function<void(std::string)> tell_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> fetches_;
    // The addresses fetched playlists listed, on the user-interface thread.
    std::unordered_set<std::string> fetched_;
};

}  // namespace rorizu::ui
