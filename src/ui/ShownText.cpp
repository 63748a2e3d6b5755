#include "ui/ShownText.h"

#include <algorithm>

#include "playback/NameEncoding.h"

namespace rorizu::ui {

QString ShownText(std::string_view bytes)
{
    // A character takes four bytes at most, so these hold every character that can be shown, and
    // only these are decoded; a cut inside a character moves back to its start, or a UTF-8 name
    // cut short would look like one in another encoding.
    std::size_t decoded = std::min<std::size_t>(bytes.size(), kShownChars * 4 + 4);
    for (int back = 0; back < 3 && decoded < bytes.size() && decoded > 0 &&
                       (static_cast<unsigned char>(bytes[decoded]) & 0xC0) == 0x80;
         ++back)
        --decoded;
    const std::string utf8 = NameAsUtf8(bytes.substr(0, decoded));
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (text.size() <= kShownChars) return text;
    qsizetype end = kShownChars;
    if (text.at(end - 1).isHighSurrogate()) --end;
    text.truncate(end);
    text += QChar(0x2026);
    return text;
}

}  // namespace rorizu::ui
