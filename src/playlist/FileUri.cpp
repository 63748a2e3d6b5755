/*
 * Converts between "file:" URIs and local paths byte by byte, without interpreting any text
 * encoding. The scheme scan serves both the quick test for URI-like text and the decoder, which
 * then checks the host, cuts off query and fragment, and undoes the escapes. The encoder is the
 * decoder's inverse for absolute paths. Letters are compared by ASCII ranges, so the process
 * locale has no influence, and no function keeps state between calls.
 */
#include "playlist/FileUri.h"

namespace rorizu {

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Gives 0 to 15 for a hex digit in either case and -1 for any other character, which the decoder
// takes as a bad escape.
int HexValue(char c)
{
    if (IsAsciiDigit(c)) return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The length of the scheme at the start of `text` (RFC 3986: a letter, then letters, digits, "+",
// "-", "."), followed by ':'; 0 when there is none.
std::size_t SchemeLength(std::string_view text)
{
    if (text.empty() || !IsAsciiLetter(text[0])) return 0;
    std::size_t i = 1;
    while (i < text.size() &&
           (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i < text.size() && text[i] == ':' ? i : 0;
}

}  // namespace

bool LooksLikeUri(std::string_view text)
{
    const std::size_t scheme = SchemeLength(text);
    // A positive length means a ':' stands at that index, so the substr start is at most the
    // text's size and cannot throw. A drive path such as "C:\a" has a one-letter scheme but fails
    // here for lack of "//".
    return scheme > 0 && text.substr(scheme + 1, 2) == "//";
}

std::optional<std::string> LocalPathFromFileUri(std::string_view uri)
{
    const std::size_t scheme = SchemeLength(uri);
    if (scheme == 0 || !EqualsIgnoringAsciiCase(uri.substr(0, scheme), "file")) return std::nullopt;
    std::string_view rest = uri.substr(scheme + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        // Another machine's file is not ours to open.
        if (!host.empty() && !EqualsIgnoringAsciiCase(host, "localhost")) return std::nullopt;
        rest.remove_prefix(slash);
    }
    // Reached without a host part too: "file:/tmp/a" passes, while "file:a" is relative and gives
    // nothing.
    if (!rest.starts_with('/')) return std::nullopt;
    // A query or fragment is no part of a file's name; a '#' or '?' in one arrives escaped.
    rest = rest.substr(0, rest.find_first_of("?#"));

    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the very end is refused before anything
        // past it is read.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = HexValue(rest[i + 1]);
        const int low = HexValue(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%C3" gives 12 * 16 + 3 = 195, one byte of a possibly longer character; its neighbours
        // are decoded on their own.
        const char byte = static_cast<char>(high * 16 + low);
        // A NUL would cut the path short wherever it is passed on.
        if (byte == '\0') return std::nullopt;
        path += byte;
        i += 2;
    }
    return path;
}

std::string FileUriFromPath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // The worst case is three characters for each byte, so the loop never has to reallocate.
    uri.reserve(uri.size() + path.size() * 3);
    for (const char c : path) {
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            // Where char is signed, a byte above 0x7F would be negative and index outside the
            // table. As unsigned, 0xE9 splits into 14 and 9 and gives "%E9".
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

}  // namespace rorizu
