/*
 * Turns CUE sheets into the paths of their tracks, and such track paths back into names to show.
 * Showing a name swallows a sheet's error and falls back, while expanding a sheet lets the error
 * through to the caller.
 */
#include "playback/CueEntries.h"

#include "platform/CueSheet.h"

namespace rorizu {

namespace {

bool IsFlacFileName(std::string_view name)
{
    // Keeps the subtraction below from wrapping round on names shorter than the extension.
    if (name.size() < 5) return false;
    std::string ext(name.substr(name.size() - 5));
    for (char& c : ext) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return ext == ".flac";
}

}  // namespace

std::string EntryShownName(const std::string& path, std::string (*fallback)(std::string_view))
{
    if (const auto ref = ParseCueTrackPath(path)) {
        try {
            return CueTrackShownName(FindCueTrack(*ref).track);
        } catch (const ECueSheetError&) {
            // Shown by its path; playing it says what is wrong.
        }
    }
    return fallback(path);
}

std::vector<std::string> WithSheetsAsTracks(std::vector<std::string> paths)
{
    // A FLAC is looked into for a sheet only when it is the sole path; among several it stays one
    // entry.
    bool anySheet = paths.size() == 1 && IsFlacFileName(paths[0]) && HasEmbeddedCueSheet(paths[0]);
    for (const std::string& path : paths) anySheet = anySheet || IsCueSheetFileName(path);
    if (!anySheet) return paths;
    std::vector<std::string> out;
    for (std::string& path : paths) {
        // A lone path that got past the return above is a sheet or holds one, so the count alone
        // decides here.
        if (IsCueSheetFileName(path) || paths.size() == 1) {
            for (std::string& track : CueSheetEntries(path)) out.push_back(std::move(track));
        } else {
            out.push_back(std::move(path));
        }
    }
    return out;
}

std::vector<std::string> LoadCueSheetFile(const std::string& fileName)
{
    return CueSheetEntries(fileName);
}

}  // namespace rorizu
