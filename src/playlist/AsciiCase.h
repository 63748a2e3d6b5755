#pragma once
#include <cstddef>
#include <string_view>

namespace rorizu {

// Playlists name their formats, keys and schemes in any case. Only ASCII letters are folded, so no
// byte of a name in another encoding matches by accident. The second text is given in lower case.

constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (AsciiLower(text[i]) != lower[i]) return false;
    return true;
}

constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerSuffix)
{
    return text.size() >= lowerSuffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - lowerSuffix.size()), lowerSuffix);
}

}  // namespace rorizu
