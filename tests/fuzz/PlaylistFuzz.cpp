// libFuzzer target for the playlist loader: any bytes must parse without crashing, in every format
// the loader reads, and the entries must keep the properties below, each checked from the raw bytes
// on its own terms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/IniPlsFile.h"
#include "playlist/M3uFile.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistReading.h"
#include "playlist/XspfFile.h"

namespace {

void Require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// What a reader of another player's format gives: an absolute path with no NUL in it (a relative
// entry read against the playlist's folder, "/lists") or a web address, and a title for a web
// address only.
void RequireReadEntries(const rorizu::PlaylistContents& contents)
{
    for (const rorizu::PlaylistEntry& entry : contents.entries) {
        Require(!entry.path.empty());
        Require(entry.path.find('\0') == std::string::npos);
        const bool web = rorizu::IsWebAddress(entry.path);
        Require(web || entry.path.front() == '/');
        Require(web || entry.title.empty());
    }
}

// Every reader on the same bytes; the one way in gives what the reader it picks gives.
void CheckReaders(std::string_view bytes)
{
    const rorizu::PlaylistContents m3u = rorizu::ParseM3uText(bytes, "/lists");
    RequireReadEntries(m3u);
    const rorizu::PlaylistContents pls = rorizu::ParseIniPlsText(bytes, "/lists");
    RequireReadEntries(pls);
    std::string error;
    const rorizu::PlaylistContents xspf = rorizu::ParseXspfText(bytes, "/lists", error);
    RequireReadEntries(xspf);
    for (const char* name : {"/lists/fuzz.pls", "/lists/fuzz.m3u"}) {
        try {
            const rorizu::PlaylistContents read = rorizu::ParsePlaylist(bytes, name);
            const std::vector<std::string> paths = read.Paths();
            Require(paths == m3u.Paths() || paths == pls.Paths() || paths == xspf.Paths() ||
                    paths == rorizu::ParsePlaylistText(bytes));
        } catch (const rorizu::EFOpenError&) {
            // XML broken before its first track: told, not read.
            Require(!error.empty() && xspf.entries.empty());
        }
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

    CheckReaders(bytes);
    return 0;
}
