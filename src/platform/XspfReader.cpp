/*
 * Walks the XML once, token by token, collecting tracks as their end tags arrive. A running depth,
 * set against the depth where the open track began, separates a track's own children from
 * same-named elements nested deeper. A track cut off by broken XML never reaches its end tag and
 * is dropped.
 */
#include "platform/XspfReader.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace rorizu {

XspfTracks ReadXspfTracks(std::string_view bytes)
{
    XspfTracks result;
    // Wraps the caller's bytes without copying them; they need to last only for this call, since
    // the results are strings of their own.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QXmlStreamReader xml(data);
    // Where the reader stands: the <track> being read (its depth), and the element inside it.
    int depth = 0;
    int trackDepth = -1;
    bool haveLocation = false;
    XspfTrack track;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = xml.name();
            if (trackDepth < 0 && name == QLatin1String("track")) {
                trackDepth = depth;
                haveLocation = false;
                track = {};
            } else if (trackDepth >= 0 && depth == trackDepth + 1 &&
                       (name == QLatin1String("location") || name == QLatin1String("title"))) {
                const bool location = name == QLatin1String("location");
                // Leaves the reader on the element's end.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                // The text read has consumed the end tag, so the branch below never counts it.
                // With the track at depth 3, its title raises depth to 4 and this brings it back
                // to 3; otherwise the track's end would not match.
                --depth;
                if (location && !haveLocation) {
                    track.location = text.toStdString();
                    haveLocation = true;
                } else if (!location) {
                    track.title = text.toStdString();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Compared before the decrement, because the end tag still belongs to the level it
            // closes.
            if (depth == trackDepth) {
                result.tracks.push_back(std::move(track));
                track = {};
                trackDepth = -1;
            }
            --depth;
        }
    }
    if (xml.hasError()) {
        result.error = QStringLiteral("%1 (line %2, column %3)")
                           .arg(xml.errorString())
                           .arg(xml.lineNumber())
                           .arg(xml.columnNumber())
                           .toStdString();
    }
    return result;
}

}  // namespace rorizu
