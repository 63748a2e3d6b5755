#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rorizu {

// Whether `text` begins with a URI scheme and "//" ("file://", "http://"): such a line or argument
// names a resource, not a path. "Intro: part 2.mp3" is a file name.
bool LooksLikeUri(std::string_view text);

// The local path a "file:" URI names, as file-system bytes: "%xx" escapes decoded to the bytes they
// stand for (a name in any encoding comes back byte for byte). The host must be empty or
// "localhost". Nothing for another scheme, another host, a bad escape, an escaped NUL, or a URI
// that names no absolute path.
std::optional<std::string> LocalPathFromFileUri(std::string_view uri);

// The "file://" URI of an absolute path's bytes: every byte but the unreserved ones and '/' escaped,
// so that any name, in any encoding, makes a valid URI that decodes back to the same bytes.
std::string FileUriFromPath(std::string_view path);

}  // namespace rorizu
