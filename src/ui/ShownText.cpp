#include "ui/ShownText.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>

namespace rorizu::ui {

QString ShownText(std::string_view bytes)
{
    // A character takes four bytes at most, so these hold every character that can be shown, and
    // only these are decoded.
    const auto decoded = static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), kShownChars * 4 + 4));
    QString text = QFile::decodeName(QByteArray(bytes.data(), decoded));
    if (text.size() <= kShownChars) return text;
    qsizetype end = kShownChars;
    if (text.at(end - 1).isHighSurrogate()) --end;
    text.truncate(end);
    text += QChar(0x2026);
    return text;
}

}  // namespace rorizu::ui
