#include "playback/ShownName.h"

#include <algorithm>
#include <cstring>

namespace rorizu {

std::string ShownName(std::string_view path)
{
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

}  // namespace rorizu
