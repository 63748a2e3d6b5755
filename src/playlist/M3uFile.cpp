#include "playlist/M3uFile.h"

#include "playlist/PlaylistFile.h"
#include "playlist/TextLines.h"

namespace rorizu {

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (AsciiLower(text[i]) != suffix[i]) return false;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool StartsWithExtinf(std::string_view line)
{
    constexpr std::string_view kTag = "#extinf:";
    if (line.size() < kTag.size()) return false;
    for (std::size_t i = 0; i < kTag.size(); ++i)
        if (AsciiLower(line[i]) != kTag[i]) return false;
    return true;
}

std::string_view TitleOfExtinf(std::string_view line)
{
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
    const std::string text = DecodePlaylistText(bytes).text;
    PlaylistContents contents;
    // The extended format's "#EXTINF:length,title" names the entry after it: a station's name.
    std::string_view title;
    for (const std::string_view line : SplitLines(text)) {
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size()) continue;
        if (line[first] == '#') {
            if (StartsWithExtinf(line.substr(first))) title = TitleOfExtinf(line.substr(first));
            continue;
        }
        // A NUL cannot be part of a name: the line is damaged, the others are not.
        if (line.find('\0') != std::string_view::npos) continue;
        AddPlaylistEntry(contents, line, folder, title);
        title = {};
    }
    return contents;
}

bool IsM3u8SaveName(std::string_view fileName)
{
    return EndsWithIgnoringAsciiCase(fileName, ".m3u8");
}

std::string SerializeM3u8(const std::vector<std::string>& paths)
{
    // The line breaks and NULs are refused as the player's own format refuses them.
    SerializePlaylist(paths);
    std::string text = "#EXTM3U\n";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (path.find_first_not_of(" \t") == std::string::npos || path[path.find_first_not_of(" \t")] == '#')
            throw EFCreateError("Cannot save playlist entry " + std::to_string(i + 1) + " \"" + path +
                                "\" as M3U8: it would be read as a comment or a blank line");
        text += path;
        text += '\n';
    }
    return text;
}

}  // namespace rorizu
