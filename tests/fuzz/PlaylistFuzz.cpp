// libFuzzer target for the playlist loader: any bytes must parse without crashing, and the
// entries must keep the properties below, each checked from the raw bytes on its own terms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/PlaylistFile.h"

namespace {

void Require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> entries = rorizu::ParsePlaylistText(bytes);

    // What the loader sees: the text up to the first NUL.
    std::string_view text = bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            text = text.substr(0, i);
            break;
        }
    }
    size_t breaks = 0;
    std::string withoutBreaks;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++breaks;
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            ++breaks;
        } else {
            withoutBreaks += text[i];
        }
    }

    // Every break ends one entry, and at most one unterminated line follows the last.
    Require(entries.size() >= breaks);
    Require(entries.size() <= breaks + 1);

    // No byte is lost, added or moved: the entries laid end to end are the text without breaks.
    std::string joined;
    for (const std::string& entry : entries) {
        for (const char c : entry) {
            Require(c != '\r' && c != '\n' && c != '\0');
        }
        joined += entry;
    }
    Require(joined == withoutBreaks);

    // Whatever was loaded can be saved and loads back the same.
    const std::string saved = rorizu::SerializePlaylist(entries);
    Require(saved.size() == joined.size() + 2 * entries.size());
    Require(rorizu::ParsePlaylistText(saved) == entries);
    return 0;
}
