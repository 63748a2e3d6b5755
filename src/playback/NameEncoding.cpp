/*
 * Makes bytes of uncertain encoding into UTF-8, with one strict check of a single character under
 * all three public functions. A name is judged as a whole, a message character by character. For
 * the bytes D0 90 FF, a message keeps D0 90 and converts only FF, while a name has all three
 * converted.
 */
#include "playback/NameEncoding.h"

#include <cstdint>

namespace rorizu {

namespace {

// Windows-1251's upper half: 0x98 is not assigned.
constexpr char16_t kWindows1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Writes at most three bytes, which reaches U+FFFF and so covers every value of the 16-bit table.
// U+0410 becomes D0 90, U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendWindows1251(std::string& out, unsigned char byte)
{
    // The table starts at byte 0x80: 0xC0 is read at index 64 and gives U+0410. The unassigned
    // 0x98 gives U+FFFD, so every byte yields some character.
    AppendUtf8(out, byte < 0x80 ? char32_t{byte} : char32_t{kWindows1251[byte - 0x80]});
}

// The length of the well-formed UTF-8 character at `at`, 0 when none starts there.
std::size_t Utf8CharLength(std::string_view bytes, std::size_t at)
{
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative. The
    // caller must pass a position inside the bytes.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // These bounds hold for the second byte only, narrowed below for some leads; later bytes may
    // be anything from 0x80 to 0xBF. ED A0 80 fails because A0 is above 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // Must precede the reads below, which would otherwise run past the end when a character is cut
    // off.
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

}  // namespace

bool IsUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8CharLength(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string NameAsUtf8(std::string_view bytes)
{
    if (IsUtf8(bytes)) return std::string(bytes);
    std::string text;
    // Room for two bytes per character, as Cyrillic letters take; the few that take three may
    // still make the string grow.
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) AppendWindows1251(text, static_cast<unsigned char>(c));
    return text;
}

std::string MessageAsUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8CharLength(bytes, i);
        // Steps on by a single byte, so a well-formed character right after a stray byte is still
        // recognised.
        if (length == 0) {
            AppendWindows1251(text, static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

}  // namespace rorizu
