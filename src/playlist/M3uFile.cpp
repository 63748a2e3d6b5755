/*
 * Turns an M3U playlist into a list of paths. Loading takes the folder from the playlist's own
 * name, reads the bytes through the player's playlist reader, and hands both to the parser, which
 * decides line by line whether to skip, decode, keep or prefix. Parsing touches no file, so an
 * entry that names a missing file is still returned.
 */
#include "playlist/M3uFile.h"

#include "playlist/FileUri.h"
#include "playlist/PlaylistFile.h"

namespace rorizu {

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is lowered, so `suffix` must be given in lower case; the prefix test below has the
// same precondition.
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (AsciiLower(text[i]) != suffix[i]) return false;
    return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != prefix[i]) return false;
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

std::vector<std::string> ParseM3uText(std::string_view bytes, std::string_view folder)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());

    std::vector<std::string> entries;
    // The line breaks are the player's own playlist file's: CR LF, LF and CR.
    for (std::string& line : ParsePlaylistText(bytes)) {
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        // An indented '#' line counts as a comment as well. The blanks are only skipped for this
        // test: a line that is kept retains them, since they may belong to the name.
        if (first == line.size() || line[first] == '#') continue;

        if (StartsWithIgnoringAsciiCase(line, "file:")) {
            // A URI that yields no local path is dropped silently, and the remaining lines are
            // still read.
            if (auto path = LocalPathFromFileUri(line)) entries.push_back(std::move(*path));
            continue;
        }
        if (LooksLikeUri(line)) continue;
        if (line.front() == '/' || folder.empty()) {
            entries.push_back(std::move(line));
        } else {
            std::string path(folder);
            // The root folder already ends in '/', so "/" and "a.mp3" give "/a.mp3" with a single
            // slash.
            if (path.back() != '/') path += '/';
            entries.push_back(path + line);
        }
    }
    return entries;
}

std::vector<std::string> LoadM3uFile(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    // "/music/a.m3u" gives "/music", but "/a.m3u" keeps its slash and gives "/": an empty folder
    // would leave the entries relative.
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash == 0 ? 1 : slash);
    return ParseM3uText(ReadPlaylistBytes(fileName), folder);
}

}  // namespace rorizu
