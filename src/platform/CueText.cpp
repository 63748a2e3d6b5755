/*
 * Makes one decision for a whole text: once a leading byte-order mark is gone, a strict check
 * either lets the bytes through unchanged or sends every one through the Windows-1251 mapping and
 * the UTF-8 encoder. One malformed sequence is therefore enough to have the entire text, its
 * well-formed multi-byte characters included, read as Windows-1251. That second way cannot reject
 * input, since each byte value maps to some code point.
 */
#include "platform/CueText.h"

#include <array>
#include <cstdint>

namespace rorizu {

namespace {

// Windows-1251's upper half as Unicode code points; 0 where the code page leaves a byte undefined.
constexpr std::array<std::uint16_t, 64> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Writes three bytes at most, so cp must stay below 0x10000, as everything FromCp1251 returns
// does. 0x0410 becomes D0 90.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::uint32_t FromCp1251(unsigned char c)
{
    if (c < 0x80) return c;
    // А..я follow one another from 0xC0 on.
    if (c >= 0xC0) return 0x0410 + (c - 0xC0);
    const std::uint16_t cp = kCp1251[c - 0x80];
    // Byte 0x98 is the undefined one; it becomes the replacement character, so no NUL enters the
    // text.
    return cp != 0 ? cp : 0xFFFD;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t more = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + more is the sequence's last byte; a text cut off inside a character fails here,
        // before the loop could read past the end.
        if (i + more >= bytes.size()) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode's end are no UTF-8.
        constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // C0 80, for example, decodes to 0, below the 0x80 a two-byte form must reach.
        if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

std::string CueTextAsUtf8(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // A first guess: Cyrillic letters take two bytes, but signs such as 0x2116 take three, and the
    // string then grows by itself.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) AppendUtf8(out, FromCp1251(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace rorizu
