#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rorizu {

// The lines of a text: CR LF, a lone LF and a lone CR each end one (LF CR is two breaks), a last
// line without a break counts, a final break adds no empty line. Every other byte, NUL among them,
// belongs to its line. The views point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);

// A playlist's text as UTF-8: a UTF-8 byte-order mark dropped, a text behind a UTF-16 mark (little
// or big endian) converted (a lone surrogate becomes U+FFFD, an odd last byte is dropped). Without
// a mark the bytes stay as they are: a file name may be in any encoding.
struct PlaylistText {
    std::string text;
    bool marked = false;  // it began with a byte-order mark
};
PlaylistText DecodePlaylistText(std::string_view bytes);

}  // namespace rorizu
