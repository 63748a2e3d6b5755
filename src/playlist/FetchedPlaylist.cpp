#include "playlist/FetchedPlaylist.h"

#include "playlist/AsciiCase.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistReading.h"
#include "playlist/WebAddress.h"

namespace rorizu {

namespace {

// The last part of the address's path: what tells an M3U without its header by name, and no
// folder, so that a relative entry stays relative and is dropped as a local one.
std::string_view NameInAddress(std::string_view address)
{
    std::string_view path = address.substr(0, address.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Control bytes other than a text's own (tabs, line and page breaks, Ctrl+Z) in the first 4 KiB; a
// text behind a UTF-16 byte-order mark holds zero bytes of its own.
bool LooksBinary(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return false;
    for (const unsigned char c : bytes.substr(0, 4096))
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) return true;
    return false;
}

}  // namespace

bool NamesAPlaylist(std::string_view address)
{
    if (!IsWebAddress(address)) return false;
    const std::string_view path = address.substr(0, address.find_first_of("?#"));
    for (std::string_view suffix : {".pls", ".m3u", ".m3u8", ".xspf"})
        if (EndsWithIgnoringAsciiCase(path, suffix)) return true;
    return false;
}

FetchedPlaylist ParseFetchedPlaylist(std::string_view bytes, std::string_view address)
{
    FetchedPlaylist list;
    if (LooksBinary(bytes)) {
        list.binary = true;
        return list;
    }
    PlaylistContents contents;
    try {
        contents = ParsePlaylist(bytes, NameInAddress(address));
    } catch (const EFOpenError&) {
        return list;  // XML that breaks before its first track: it lists no stations
    }
    for (PlaylistEntry& entry : contents.entries) {
        if (!IsWebAddress(entry.path)) {
            ++list.droppedLocal;
            continue;
        }
        list.addresses.push_back(std::move(entry.path));
        list.titles.push_back(std::move(entry.title));
    }
    // Other schemes are not played either, from a page least of all.
    list.droppedLocal += static_cast<int>(contents.skipped);
    return list;
}

std::string DroppedLocalEntriesText(const std::string& address, int dropped)
{
    return "The playlist " + address + " lists " + std::to_string(dropped) +
           (dropped == 1 ? " local file, which was" : " local files, which were") +
           " left out: a playlist from the network may list only web addresses";
}

}  // namespace rorizu
