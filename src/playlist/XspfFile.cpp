#include "playlist/XspfFile.h"

#include <optional>

#include "platform/XspfReader.h"

namespace rorizu {

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the reference begins with a scheme (a letter, then letters, digits, "+", "-", ".", then
// ':'), which makes it no relative reference.
bool HasScheme(std::string_view reference)
{
    if (reference.empty() || !IsAsciiLetter(reference[0])) return false;
    for (std::size_t i = 1; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == ':') return true;
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

bool IsFileScheme(std::string_view reference)
{
    constexpr std::string_view kFile = "file:";
    if (reference.size() < kFile.size()) return false;
    for (std::size_t i = 0; i < kFile.size(); ++i) {
        const char c =
            reference[i] >= 'A' && reference[i] <= 'Z' ? static_cast<char>(reference[i] - 'A' + 'a') : reference[i];
        if (c != kFile[i]) return false;
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A relative reference's path, "%xx" escapes decoded to bytes; nothing for a broken escape or an
// escaped NUL.
std::optional<std::string> DecodedPath(std::string_view reference)
{
    reference = reference.substr(0, reference.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (reference[i] != '%') {
            path += reference[i];
            continue;
        }
        if (i + 2 >= reference.size()) return std::nullopt;
        const int high = HexValue(reference[i + 1]);
        const int low = HexValue(reference[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

}  // namespace

bool IsXmlText(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

PlaylistContents ParseXspfText(std::string_view bytes, std::string_view folder, std::string& error)
{
    // Blank lines before the XML declaration make it no XML to a strict reader; writers leave them.
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos) bytes.remove_prefix(first);
    XspfTracks read = ReadXspfTracks(bytes);
    error = std::move(read.error);
    PlaylistContents contents;
    for (const XspfTrack& track : read.tracks) {
        const std::string_view location = track.location;
        if (location.empty() || location.find('\0') != std::string_view::npos) {
            ++contents.skipped;
            continue;
        }
        if (!HasScheme(location)) {
            if (auto path = DecodedPath(location); path && !path->empty()) {
                AddPlaylistEntry(contents, *path, folder);
            } else {
                ++contents.skipped;
            }
            continue;
        }
        // A file or a web address; any other scheme ("rtsp://", "urn:", "mailto:") is not played.
        if (IsFileScheme(location) || IsWebAddress(location)) {
            AddPlaylistEntry(contents, location, folder, track.title);
        } else {
            ++contents.skipped;
        }
    }
    return contents;
}

}  // namespace rorizu
