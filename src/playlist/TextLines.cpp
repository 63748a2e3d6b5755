/*
 * Prepares playlist bytes for the format readers. SplitLines cuts text into views without copying,
 * so the text must outlive them. DecodePlaylistText picks the decoding by byte-order mark and
 * returns its own string; UTF-16 goes through Utf16ToUtf8, which hands each code point to
 * AppendUtf8.
 */
#include "playlist/TextLines.h"

#include <algorithm>
#include <cstdint>

namespace rorizu {

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // The next CR and the next LF, each looked for once and kept until the scan has passed it; a
    // line ends at whichever comes first. (Testing every byte against both, as find_first_of does,
    // took half a second for a line of 50 MB.)
    std::size_t nextCr = text.find('\r');
    std::size_t nextLf = text.find('\n');
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A position of npos is never searched again, so a text without any CR is scanned for it
        // just once.
        if (nextCr != std::string_view::npos && nextCr < pos) nextCr = text.find('\r', pos);
        if (nextLf != std::string_view::npos && nextLf < pos) nextLf = text.find('\n', pos);
        const std::size_t end = std::min({nextCr, nextLf, text.size()});
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
        // This order takes CR LF as one break. In "a\n\rb" only the LF is taken here, and the CR
        // then ends an empty second line.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

namespace {

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    // Only a first guess: a two-byte unit from 0x800 up becomes three bytes, and the string then
    // grows.
    out.reserve(bytes.size());
    constexpr char32_t kReplacement = 0xFFFD;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint16_t u = unit(i);
        // The bound makes sure both bytes of the second unit exist before it is read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // After an unpaired high surrogate only that unit is consumed, so the next one is still
        // decoded by itself.
        AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : char32_t{u});
    }
    return out;
}

}  // namespace

PlaylistText DecodePlaylistText(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) return {std::string(bytes.substr(3)), true};
    if (bytes.starts_with("\xFF\xFE")) return {Utf16ToUtf8(bytes.substr(2), false), true};
    if (bytes.starts_with("\xFE\xFF")) return {Utf16ToUtf8(bytes.substr(2), true), true};
    return {std::string(bytes), false};
}

}  // namespace rorizu
