#include "ui/DroppedEntries.h"

#include <QFile>
#include <QUrl>
#include <optional>

#include "playlist/FileUri.h"
#include "playlist/WebAddress.h"

namespace rorizu::ui {

namespace {

// The bytes of the file a local file's address names, decoded as a "file:" address on the command
// line is: percent escapes to bytes, not to text, so a name that is not UTF-8 (one written in
// Windows-1251) is not turned into U+FFFD and still names its file. Another host's address keeps
// the host, as the path of a network share.
std::string LocalFileBytes(const QUrl& url)
{
    if (std::optional<std::string> path = LocalPathFromFileUri(url.toEncoded().toStdString())) return *path;
    return QFile::encodeName(url.toLocalFile()).toStdString();
}

// One entry the way text names it: an address on the web, a "file:" address or an absolute path.
std::optional<std::string> EntryOfText(const QString& line)
{
    const std::string text = line.trimmed().toStdString();
    if (text.empty()) return std::nullopt;
    if (IsWebAddress(text)) return text;
    if (text.front() == '/') return QFile::encodeName(line.trimmed()).toStdString();
    return LocalPathFromFileUri(text);
}

}  // namespace

std::vector<std::string> EntriesFromMimeData(const QMimeData* data)
{
    std::vector<std::string> entries;
    if (!data) return entries;
    if (data->hasUrls() && !data->urls().isEmpty()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                entries.push_back(LocalFileBytes(url));
            } else if (const std::string address = url.toEncoded().toStdString(); IsWebAddress(address)) {
                entries.push_back(address);
            } else {
                return {};
            }
        }
        return entries;
    }
    if (!data->hasText()) return entries;
    // A stray word among the lines makes it a piece of text, not a list of entries.
    for (const QString& line : data->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.trimmed().isEmpty()) continue;
        std::optional<std::string> entry = EntryOfText(line);
        if (!entry) return {};
        entries.push_back(std::move(*entry));
    }
    return entries;
}

}  // namespace rorizu::ui
