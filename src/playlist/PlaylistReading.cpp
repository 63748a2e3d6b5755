#include "playlist/PlaylistReading.h"

#include <array>

#include "platform/CueSheet.h"
#include "playlist/AsciiCase.h"
#include "playlist/IniPlsFile.h"
#include "playlist/M3uFile.h"
#include "playlist/PlaylistFile.h"
#include "playlist/TextLines.h"
#include "playlist/XspfFile.h"

namespace rorizu {

namespace {

// What a format is told by: the start of the file's text, a byte-order mark dropped (UTF-16 read
// as UTF-8), and the file's name.
struct Sniffed {
    std::string_view start;
    bool marked;
    std::string_view fileName;
};

// Far more than the blank lines and the XML declaration before a playlist's first mark of its own.
constexpr std::size_t kSniffedBytes = 4096;

bool HoldsIniPls(const Sniffed& file)
{
    return IsIniPlsText(file.start);
}

PlaylistContents ReadIniPls(std::string_view bytes, std::string_view fileName)
{
    return ParseIniPlsText(bytes, FolderOfPlaylist(fileName));
}

bool HoldsXspf(const Sniffed& file)
{
    return IsXmlText(file.start);
}

PlaylistContents ReadXspf(std::string_view bytes, std::string_view fileName)
{
    std::string error;
    PlaylistContents contents = ParseXspfText(bytes, FolderOfPlaylist(fileName), error);
    if (!error.empty() && contents.entries.empty() && contents.skipped == 0)
        throw EFOpenError("Cannot read playlist \"" + std::string(fileName) + "\". Its XML is broken: " + error);
    return contents;
}

// The extended header, a byte-order mark (the player's own lists have none) or the name.
bool HoldsM3u(const Sniffed& file)
{
    const std::size_t first = file.start.find_first_not_of(" \t\r\n");
    return (first != std::string_view::npos && StartsWithIgnoringAsciiCase(file.start.substr(first), "#extm3u")) ||
           file.marked || IsM3uFileName(file.fileName);
}

PlaylistContents ReadM3u(std::string_view bytes, std::string_view fileName)
{
    return ParseM3uText(bytes, FolderOfPlaylist(fileName));
}

// Every other file: each line a path, exactly as the player has always written and read them.
bool HoldsOwnList(const Sniffed&)
{
    return true;
}

PlaylistContents ReadOwnList(std::string_view bytes, std::string_view)
{
    PlaylistContents contents;
    for (std::string& path : ParsePlaylistText(bytes)) contents.entries.push_back({std::move(path), {}});
    return contents;
}

struct PlaylistFormat {
    bool (*holds)(const Sniffed& file);
    PlaylistContents (*read)(std::string_view bytes, std::string_view fileName);
};

// Asked in this order; the first that knows the file reads it. A format with a mark of its own
// comes before M3U (which also takes a file by its name), and the player's own list, which takes
// anything, comes last.
constexpr std::array kFormats{
    PlaylistFormat{HoldsIniPls, ReadIniPls},
    PlaylistFormat{HoldsXspf, ReadXspf},
    PlaylistFormat{HoldsM3u, ReadM3u},
    PlaylistFormat{HoldsOwnList, ReadOwnList},
};

// The names of the files handed over that are read as playlists: every format's above.
// A CUE sheet is one of them, read by its name (ReadPlaylist).
constexpr std::array<std::string_view, 5> kPlaylistExtensions{".pls", ".m3u", ".m3u8", ".xspf", ".cue"};

}  // namespace

PlaylistContents ParsePlaylist(std::string_view bytes, std::string_view fileName)
{
    const PlaylistText start = DecodePlaylistText(bytes.substr(0, kSniffedBytes));
    const Sniffed file{start.text, start.marked, fileName};
    for (const PlaylistFormat& format : kFormats)
        if (format.holds(file)) return format.read(bytes, fileName);
    return {};
}

PlaylistContents ReadPlaylist(const std::string& fileName)
{
    // A sheet's tracks are ranges of the files it names, read with the sheet's own reader.
    if (IsCueSheetFileName(fileName)) {
        PlaylistContents contents;
        for (std::string& track : CueSheetEntries(fileName)) contents.entries.push_back({std::move(track), {}});
        return contents;
    }
    return ParsePlaylist(ReadPlaylistBytes(fileName), fileName);
}

bool IsPlaylistFileName(std::string_view fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    for (const std::string_view extension : kPlaylistExtensions) {
        if (name.size() <= extension.size()) continue;
        if (StartsWithIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension)) return true;
    }
    return false;
}

void TellSkippedEntries(const PlaylistContents& contents, std::string_view fileName)
{
    if (contents.skipped == 0) return;
    const std::string count = std::to_string(contents.skipped);
    throw ESkippedEntries((contents.skipped == 1 ? "1 entry" : count + " entries") + " of the playlist \"" +
                          std::string(fileName) + "\" " + (contents.skipped == 1 ? "was" : "were") +
                          " left out: only files and web addresses (http, https) can be played");
}

}  // namespace rorizu
