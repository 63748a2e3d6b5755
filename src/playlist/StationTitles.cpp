/*
 * Keeps a map from web address to title, filled by the Keep overloads and read through Of.
 */
#include "playlist/StationTitles.h"

#include "playlist/WebAddress.h"

namespace rorizu {

void StationTitles::Keep(const std::vector<PlaylistEntry>& entries)
{
    for (const PlaylistEntry& entry : entries) Keep(entry.path, entry.title);
}

void StationTitles::Keep(const std::string& address, const std::string& title)
{
    // An empty title leaves an earlier one in place.
    if (title.empty() || !IsWebAddress(address)) return;
    titles_[address] = title;
}

void StationTitles::Keep(const StationTitles& other)
{
    for (const auto& [address, title] : other.titles_) titles_[address] = title;
}

const std::string& StationTitles::Of(const std::string& address) const
{
    // Static, so the reference returned for an unknown address stays valid after the call.
    static const std::string none;
    const auto found = titles_.find(address);
    return found == titles_.end() ? none : found->second;
}

}  // namespace rorizu
