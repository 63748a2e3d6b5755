#include "playback/ShownName.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "playlist/WebAddress.h"

namespace rorizu {

std::string ShownName(std::string_view path)
{
    // A station's address ends in its mount ("live.mp3"), which says nothing of the station.
    if (IsWebAddress(path)) return HostAndPath(path.substr(0, kShownNameBytes));
    // Each separator looked for from the end on its own: testing every byte against both, as
    // find_last_of does, took tens of milliseconds on a playlist line of megabytes, and the tick
    // asks for the name of the current track every time.
    std::size_t start = 0;
    for (const char separator : {'/', '\\'}) {
        if (path.empty()) break;
        if (const void* at = ::memrchr(path.data(), separator, path.size())) {
            start = std::max(start, static_cast<std::size_t>(static_cast<const char*>(at) - path.data()) + 1);
        }
    }
    return std::string(path.substr(start, kShownNameBytes));
}

std::string ExtractFileName(std::string_view path)
{
    size_t start = 0;
    const auto isAsciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
        start = 2;
    }
    if (path.empty()) {
        return {};
    }
    // Each separator looked for from the end on its own, which is many times faster than testing
    // every byte against both on a path of megabytes.
    const auto last = [path](char separator) -> const char* {
        return static_cast<const char*>(::memrchr(path.data(), separator, path.size()));
    };
    const char* separator = std::max(last('/'), last('\\'), std::less<const char*>());
    if (separator && static_cast<size_t>(separator - path.data()) >= start) {
        start = static_cast<size_t>(separator - path.data()) + 1;
    }
    return std::string(path.substr(start, kShownNameBytes));
}

std::string StationShownName(std::string_view address, std::string_view title)
{
    if (title.empty()) return ShownName(address);
    return std::string(title.substr(0, kShownNameBytes));
}

std::string ListedStationTitle(std::string_view shown, std::string_view address)
{
    if (!IsWebAddress(address) || shown == address.substr(0, kShownNameBytes) || shown == ShownName(address)) return {};
    return std::string(shown);
}

}  // namespace rorizu
