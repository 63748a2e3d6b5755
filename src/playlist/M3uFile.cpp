/*
 * Reads M3U text into playlist entries and writes entries back as M3U8 text. In reading, a title
 * found on a directive line waits until the next entry line takes it. Writing checks the paths
 * before it builds the text, and a refused path raises an error, so the caller never gets a
 * partial list.
 */
#include "playlist/M3uFile.h"

#include "playlist/AsciiCase.h"
#include "playlist/PlaylistFile.h"
#include "playlist/TextLines.h"
#include "playlist/WebAddress.h"

namespace rorizu {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TitleOfExtinf(std::string_view line)
{
    // Only the first comma separates: "#EXTINF:-1,Rock, Live" gives "Rock, Live".
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return {};
    std::string_view title = line.substr(comma + 1);
    while (!title.empty() && IsBlank(title.front())) title.remove_prefix(1);
    while (!title.empty() && IsBlank(title.back())) title.remove_suffix(1);
    return title;
}

}  // namespace

bool IsM3uFileName(std::string_view fileName)
{
    return EndsWithIgnoringAsciiCase(fileName, ".m3u") || EndsWithIgnoringAsciiCase(fileName, ".m3u8");
}

PlaylistContents ParseM3uText(std::string_view bytes, std::string_view folder)
{
    // Must outlive the loop, since the waiting title is a view and not a copy.
    const std::string text = DecodePlaylistText(bytes).text;
    PlaylistContents contents;
    // The extended format's "#EXTINF:length,title" names the entry after it: a station's name.
    std::string_view title;
    for (const std::string_view line : SplitLines(text)) {
        // Blanks are passed over only to classify the line; an entry line is handed on with them.
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size()) continue;
        if (line[first] == '#') {
            if (StartsWithIgnoringAsciiCase(line.substr(first), "#extinf:")) title = TitleOfExtinf(line.substr(first));
            continue;
        }
        // A NUL cannot be part of a name: the line is damaged, the others are not.
        if (line.find('\0') != std::string_view::npos) continue;
        AddPlaylistEntry(contents, line, folder, title);
        // A title serves one entry; kept, it would also name a following entry that has no
        // directive.
        title = {};
    }
    return contents;
}

bool IsM3u8SaveName(std::string_view fileName)
{
    return EndsWithIgnoringAsciiCase(fileName, ".m3u8");
}

std::string SerializeM3u8(const std::vector<PlaylistEntry>& entries)
{
    // Gathered only for the check below, whose result is dropped.
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const PlaylistEntry& entry : entries) paths.push_back(entry.path);
    // The line breaks and NULs are refused as the player's own format refuses them.
    SerializePlaylist(paths);
    std::string text = "#EXTM3U\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& path = entries[i].path;
        // Mirrors the reader, which looks past leading blanks: "  #1.mp3" is refused too. The npos
        // test comes first because it guards the index.
        if (path.find_first_not_of(" \t") == std::string::npos || path[path.find_first_not_of(" \t")] == '#')
            throw EFCreateError("Cannot save playlist entry " + std::to_string(i + 1) + " \"" + path +
                                "\" as M3U8: it would be read as a comment or a blank line");
        if (!entries[i].title.empty() && IsWebAddress(path)) {
            // A line break left in the title would make its remainder a line of its own, read back
            // as an entry.
            std::string title = entries[i].title;
            for (char& c : title)
                if (c == '\r' || c == '\n' || c == '\0') c = ' ';
            text += "#EXTINF:-1," + title + '\n';
        }
        text += path;
        text += '\n';
    }
    return text;
}

std::string SerializeM3u8(const std::vector<std::string>& paths)
{
    std::vector<PlaylistEntry> entries;
    entries.reserve(paths.size());
    // With empty titles, no "#EXTINF" line is written.
    for (const std::string& path : paths) entries.push_back({path, {}});
    return SerializeM3u8(entries);
}

}  // namespace rorizu
