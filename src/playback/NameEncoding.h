#pragma once
#include <string>
#include <string_view>

namespace rorizu {

// File-system bytes as text to show, in UTF-8. A name that is not UTF-8 was most likely written on
// an old Windows machine in Windows-1251, the code page of the player's listeners: each of its
// bytes is read so. Only what is shown changes: the bytes stay the bytes for opening and saving.
std::string NameAsUtf8(std::string_view bytes);

// A message that may quote names (an error's): its UTF-8 as it is, and each byte that is not part
// of a UTF-8 character read as Windows-1251, so that a name quoted in it shows as the list shows it
// and the rest of the message (the system's words, perhaps in Russian) stays as it was written.
std::string MessageAsUtf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view bytes);

}  // namespace rorizu
