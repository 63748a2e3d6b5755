#include "playlist/FetchedPlaylist.h"

#include <map>

#include "playlist/WebAddress.h"

namespace rorizu {

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (Lower(text[text.size() - suffix.size() + i]) != suffix[i]) return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Lines(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\r\n");
        lines.push_back(Trimmed(bytes.substr(0, end)));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

void Take(FetchedPlaylist& list, std::string_view entry, std::string_view title)
{
    if (entry.empty()) return;
    if (!IsWebAddress(entry)) {
        ++list.droppedLocal;
        return;
    }
    list.addresses.emplace_back(entry);
    list.titles.emplace_back(title);
}

void ReadPls(FetchedPlaylist& list, const std::vector<std::string_view>& lines)
{
    // Numbered keys in any order; the entries in the order of their numbers.
    std::map<long, std::pair<std::string_view, std::string_view>> entries;
    for (std::string_view line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        const bool file = StartsWithIgnoringCase(key, "file");
        const bool title = StartsWithIgnoringCase(key, "title");
        if (!file && !title) continue;
        const std::string_view digits = key.substr(file ? 4 : 5);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        auto& entry = entries[std::stol(std::string(digits))];
        (file ? entry.first : entry.second) = value;
    }
    for (const auto& [number, entry] : entries) Take(list, entry.first, entry.second);
}

void ReadM3u(FetchedPlaylist& list, const std::vector<std::string_view>& lines)
{
    std::string_view title;
    for (std::string_view line : lines) {
        if (line.empty()) continue;
        if (line.front() == '#') {
            if (StartsWithIgnoringCase(line, "#extinf:")) {
                const std::size_t comma = line.find(',');
                title = comma == std::string_view::npos ? std::string_view() : Trimmed(line.substr(comma + 1));
            }
            continue;
        }
        Take(list, line, title);
        title = {};
    }
}

std::string_view Element(std::string_view text, std::string_view name, std::size_t& from)
{
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t start = text.find(open, from);
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return {};
    from = end + close.size();
    return Trimmed(text.substr(start + open.size(), end - start - open.size()));
}

std::string Unescaped(std::string_view text)
{
    std::string out;
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.substr(i).starts_with(entity)) {
                out += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

void ReadXspf(FetchedPlaylist& list, std::string_view bytes)
{
    for (std::size_t from = 0;;) {
        std::size_t trackEnd = from;
        const std::string_view track = Element(bytes, "track", trackEnd);
        if (trackEnd == from) break;
        from = trackEnd;
        std::size_t at = 0;
        const std::string location = Unescaped(Element(track, "location", at));
        at = 0;
        const std::string title = Unescaped(Element(track, "title", at));
        Take(list, location, title);
    }
}

}  // namespace

bool NamesAPlaylist(std::string_view address)
{
    if (!IsWebAddress(address)) return false;
    const std::string_view path = address.substr(0, address.find_first_of("?#"));
    for (std::string_view suffix : {".pls", ".m3u", ".m3u8", ".xspf"})
        if (EndsWithIgnoringCase(path, suffix)) return true;
    return false;
}

FetchedPlaylist ParseFetchedPlaylist(std::string_view bytes)
{
    FetchedPlaylist list;
    if (bytes.find("<playlist") != std::string_view::npos && bytes.find("<trackList") != std::string_view::npos) {
        ReadXspf(list, bytes);
        return list;
    }
    const std::vector<std::string_view> lines = Lines(bytes);
    for (std::string_view line : lines) {
        if (line.empty()) continue;
        if (StartsWithIgnoringCase(line, "[playlist]")) {
            ReadPls(list, lines);
            return list;
        }
        break;
    }
    ReadM3u(list, lines);
    return list;
}

std::string DroppedLocalEntriesText(const std::string& address, int dropped)
{
    return "The playlist " + address + " lists " + std::to_string(dropped) +
           (dropped == 1 ? " local file, which was" : " local files, which were") +
           " left out: a playlist from the network may list only web addresses";
}

}  // namespace rorizu
