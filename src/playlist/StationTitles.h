#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "playlist/PlaylistEntries.h"

namespace rorizu {

// The titles the playlists of one hand-over (the command line, a second start, the desktop's
// OpenUri, a drop, a station's playlist fetched from the network) give the web addresses they list,
// by address: the drop's rules name each station by it when they list it. A file is always shown by
// its own name, so only web addresses are kept.
class StationTitles {
public:
    // Keeps the title of each titled web address among `entries`; a later title of the same
    // address takes the earlier one's place.
    void Keep(const std::vector<PlaylistEntry>& entries);
    void Keep(const std::string& address, const std::string& title);
    void Keep(const StationTitles& other);
    // The title kept for `address`; empty when none was.
    const std::string& Of(const std::string& address) const;
    bool Empty() const { return titles_.empty(); }
    void Clear() { titles_.clear(); }

private:
    std::unordered_map<std::string, std::string> titles_;
};

}  // namespace rorizu
