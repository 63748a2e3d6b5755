/*
 * Replaces playlist links among station entries by the addresses they list. Take and ReadServed
 * decide on the caller's thread whether there is anything to fetch; Fetch then starts one thread
 * per hand-over, which works through the entries and posts a single result back. The worker
 * touches only its own copies and the shared cancel flag, so fetched_ needs no lock as long as the
 * public methods are called on the object's own thread. Separate hand-overs run side by side and
 * may finish in another order than they began.
 */
#include "ui/StationPlaylists.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>

#include "platform/HlsPlaylist.h"
#include "platform/HttpFetch.h"
#include "playlist/FetchedPlaylist.h"

namespace rorizu::ui {

namespace {

constexpr std::size_t kPlaylistLimit = 1 << 20;
constexpr std::chrono::milliseconds kFetchBound{5000};

}  // namespace

StationPlaylists::StationPlaylists(std::function<void(std::vector<std::string>, StationTitles)> take,
                                   std::function<void(std::string)> tell)
    : take_(std::move(take)), tell_(std::move(tell))
{}

StationPlaylists::~StationPlaylists()
{
    *cancelled_ = true;
    // The flag must be set before this, or the joins would wait for fetches that nobody had told
    // to stop.
    for (std::thread& fetch : fetches_) fetch.join();
}

bool StationPlaylists::Take(const std::vector<std::string>& entries, const StationTitles& titles)
{
    if (std::none_of(entries.begin(), entries.end(), [](const std::string& e) { return NamesAPlaylist(e); }))
        return false;
    Fetch(entries, titles, false, take_);
    return true;
}

bool StationPlaylists::ReadServed(const std::string& address,
                                  std::function<void(std::vector<std::string>, StationTitles)> put)
{
    // fetched_ fills when a result is handed back. If a playlist lists its own address, the first
    // call reads it and the second, finding it here, returns false.
    if (fetched_.count(address) > 0) return false;
    Fetch({address}, {}, true, std::move(put));
    return true;
}

void StationPlaylists::Fetch(std::vector<std::string> entries, StationTitles titles, bool firstIsPlaylist,
                             std::function<void(std::vector<std::string>, StationTitles)> hand)
{
    // The destructor waits for the thread, so `this` outlives it; a result posted after the window
    // has gone is dropped with it.
    fetches_.emplace_back([this, entries = std::move(entries), titles = std::move(titles), firstIsPlaylist,
                           hand = std::move(hand), cancelled = cancelled_]() mutable {
        std::vector<std::string> listed;
        std::vector<std::string> taken;
        std::vector<std::string> complaints;
        // Order is kept by appending in place: a plain entry, a playlist of two stations and
        // another plain entry give four entries, the stations in the middle. Listed addresses are
        // not fetched in turn, even when they name playlists.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string& entry = entries[i];
            // ReadServed's address may have any name, so the first entry skips the name test
            // there.
            if (!(i == 0 && firstIsPlaylist) && !NamesAPlaylist(entry)) {
                taken.push_back(entry);
                continue;
            }
            const HttpFetchResult fetched = FetchFromWeb(entry, kPlaylistLimit, kFetchBound, *cancelled);
            if (*cancelled) return;
            if (!fetched.error.empty()) {
                complaints.push_back(fetched.error + ": \"" + entry + "\"");
                // A playlist that failed leaves the result, and the entries after it are still
                // read.
                continue;
            }
            // An HLS stream's playlist lists its segments, not stations: the link is the stream.
            if (LooksLikeHlsPlaylist(fetched.body)) {
                taken.push_back(entry);
                continue;
            }
            FetchedPlaylist list = ParseFetchedPlaylist(fetched.body, entry);
            if (list.binary) {
                complaints.push_back("The server's answer is no playlist: \"" + entry + "\"");
                continue;
            }
            if (list.droppedLocal > 0) complaints.push_back(DroppedLocalEntriesText(entry, list.droppedLocal));
            // A list with nothing but local entries has had its complaint just above and gets no
            // second one.
            if (list.addresses.empty() && list.droppedLocal == 0)
                complaints.push_back("The playlist lists no stations: \"" + entry + "\"");
            for (std::size_t a = 0; a < list.addresses.size(); ++a) {
                titles.Keep(list.addresses[a], list.titles[a]);
                listed.push_back(list.addresses[a]);
                // Moved last, since the two lines above still need the string.
                taken.push_back(std::move(list.addresses[a]));
            }
        }
        // Handed back on the user-interface thread; nothing once the window has gone.
        QMetaObject::invokeMethod(
            this,
            [this, taken = std::move(taken), titles = std::move(titles), complaints = std::move(complaints),
             listed = std::move(listed), hand = std::move(hand), firstIsPlaylist] {
                // Recorded before the hand-over, so that a ReadServed call made from within it
                // already knows these addresses.
                fetched_.insert(listed.begin(), listed.end());
                // A served playlist's entry waits for its answer, stations or none.
                if (!taken.empty() || firstIsPlaylist) hand(taken, titles);
                if (!complaints.empty()) {
                    std::string text = complaints.front();
                    for (std::size_t i = 1; i < complaints.size(); ++i) text += "\n" + complaints[i];
                    tell_(text);
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace rorizu::ui
