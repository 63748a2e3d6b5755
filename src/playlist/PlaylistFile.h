#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlayerError.h"

namespace rorizu {

// A playlist file that cannot be created or written; the message names the path and the reason.
class EFCreateError : public PlayerError {
public:
    using PlayerError::PlayerError;
};
// A playlist file that cannot be opened or read; the message names the path and the reason.
class EFOpenError : public PlayerError {
public:
    using PlayerError::PlayerError;
};

// The entries of a playlist file's bytes: CR LF, a lone LF and a lone CR each end a line (LF CR is
// two breaks), a last line without a break counts, a final break adds no empty entry, and a NUL
// byte ends the text. Nothing is trimmed or validated.
std::vector<std::string> ParsePlaylistText(std::string_view bytes);

// Every path followed by CR LF; no paths give no bytes. A path holding a CR or LF byte cannot be
// written in this format without loading back as other paths: raises EFCreateError naming it.
std::string SerializePlaylist(const std::vector<std::string>& paths);

// The file to write for a name chosen in the save dialog: the name itself when its last four bytes
// are exactly ".pls", otherwise the name with ".pls" appended.
std::string PlaylistFileNameFor(const std::string& chosen);

// Reads the whole file as it is; raises EFOpenError. Every playlist format is read through here.
std::string ReadPlaylistBytes(const std::string& fileName);

// Reads and parses the whole file; raises EFOpenError.
std::vector<std::string> LoadPlaylistFile(const std::string& fileName);

// Writes the list through the platform's crash-safe save (WriteFileAtomically: a temporary file in
// the same folder renamed over `fileName`), so a failure half-way leaves the old file intact.
// Raises EFCreateError with the system's reason.
void SavePlaylistFile(const std::string& fileName, const std::vector<std::string>& paths);

}  // namespace rorizu
