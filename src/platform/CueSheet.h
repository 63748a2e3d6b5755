#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlayerError.h"

namespace rorizu {

// A CUE sheet the player cannot take: not a sheet, out of order, a FILE outside its folder, too big.
class ECueSheetError : public PlayerError {
public:
    using PlayerError::PlayerError;
};

// One track of a sheet: a range of one audio file, in milliseconds from the file's start.
struct CueTrack {
    int number = 0;
    std::string file;                   // the audio file, resolved to a path
    std::int32_t startMs = 0;           // its INDEX 01
    std::optional<std::int32_t> endMs;  // the next track's INDEX 01 in the same file; none: the file's end
    std::string title;                  // UTF-8; empty when the sheet names none
    std::string performer;              // the track's own performer, empty when only the disc has one
};

struct CueSheet {
    std::string title;      // the album
    std::string performer;  // the disc's performer
    std::vector<CueTrack> tracks;
};

// Whether a name handed over or loaded is read as a CUE sheet: it ends in ".cue", in any case.
bool IsCueSheetFileName(std::string_view fileName);

// Parses a sheet's bytes (UTF-8 with or without its byte-order mark, else Windows-1251) and
// resolves its FILE names against `folder`: a name missing there is looked for by its base name
// with any audio extension the player knows, in any case. A FILE given as an absolute path, or one
// that climbs out of the folder, or that names anything but a regular file, is refused; tracks of
// files that are missing are left out, and a sheet whose files are all missing is refused naming
// the first. Throws ECueSheetError.
CueSheet ParseCueSheet(std::string_view bytes, const std::string& folder);

// Reads the sheet at `path`: a .cue file, or the sheet inside a FLAC (its CUESHEET tag), whose
// tracks are then ranges of the FLAC itself. Throws ECueSheetError, also for a file that holds
// no sheet.
CueSheet ReadCueSheet(const std::string& path);

// Whether a FLAC holds a sheet of its own. Reads only its metadata; false for anything else.
bool HasEmbeddedCueSheet(const std::string& path);

// A track of a sheet as a playlist entry: the sheet's path, '/', the track's number in two digits
// or more ("/music/album.cue/03"). No file's path has that form, since the sheet is a file and not
// a folder, so a saved playlist keeps plain paths and tracks apart.
std::string CueTrackPath(const std::string& sheetPath, int number);

struct CueTrackRef {
    std::string sheetPath;
    int number = 0;
};
// The sheet and track an entry names, when it has the form above and its sheet is a regular file
// (a .cue, or a FLAC).
std::optional<CueTrackRef> ParseCueTrackPath(std::string_view path);

// A track together with its sheet's album and disc performer, read through a small cache of sheets
// (keyed by path, size and modification time), so that a list of a sheet's tracks reads it once.
struct CueTrackInfo {
    CueTrack track;
    std::string album;
    std::string discPerformer;
};
// Throws ECueSheetError when the sheet cannot be read or holds no such track.
CueTrackInfo FindCueTrack(const CueTrackRef& ref);

// "NN. Title", or "NN. Performer - Title" when the track names its own performer; without a title,
// the audio file's name stands for it.
std::string CueTrackShownName(const CueTrack& track);

// The entries a sheet gives, in its order.
std::vector<std::string> CueSheetEntries(const std::string& sheetPath);

}  // namespace rorizu
