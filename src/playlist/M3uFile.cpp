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

}  // namespace

bool IsM3uFileName(std::string_view fileName)
{
    return EndsWithIgnoringAsciiCase(fileName, ".m3u") || EndsWithIgnoringAsciiCase(fileName, ".m3u8");
}

PlaylistContents ParseM3uText(std::string_view bytes, std::string_view folder)
{
    const std::string text = DecodePlaylistText(bytes).text;
    PlaylistContents contents;
    for (const std::string_view line : SplitLines(text)) {
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        // A NUL cannot be part of a name: the line is damaged, the others are not.
        if (line.find('\0') != std::string_view::npos) continue;
        AddPlaylistEntry(contents, line, folder);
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
