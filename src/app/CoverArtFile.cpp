#include "app/CoverArtFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <string_view>
#include <utility>

#include "platform/AtomicFile.h"

namespace rorizu {

namespace {

// The kind of image by its first bytes: a panel that goes by the name's ending finds the right one.
QString Extension(const std::string& bytes)
{
    const auto starts = [&bytes](std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; };
    if (starts("\xFF\xD8\xFF")) return QStringLiteral(".jpg");
    if (starts("\x89PNG\r\n\x1A\n")) return QStringLiteral(".png");
    if (starts("GIF8")) return QStringLiteral(".gif");
    if (starts("BM")) return QStringLiteral(".bmp");
    if (starts("RIFF") && bytes.compare(8, 4, "WEBP") == 0) return QStringLiteral(".webp");
    return {};
}

}  // namespace

CoverArtFile::CoverArtFile()
    : CoverArtFile(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                   QStringLiteral("/rorizu-player/covers"))
{}

CoverArtFile::CoverArtFile(QString folder) : folder_(std::move(folder)) {}

CoverArtFile::~CoverArtFile()
{
    RemoveShown();
}

QString CoverArtFile::Show(const std::shared_ptr<const std::string>& picture)
{
    // The device hands out the same picture until it reads another: nothing to hash or compare.
    if (picture == shown_) return url_;
    shown_ = picture;
    QString path;
    if (picture) {
        const QByteArray hash = QCryptographicHash::hash(QByteArrayView(picture->data(), qsizetype(picture->size())),
                                                         QCryptographicHash::Sha256);
        path = QDir(folder_).filePath(QString::fromLatin1(hash.toHex()) + Extension(*picture));
    }
    if (path == path_) return url_;
    RemoveShown();
    if (path.isEmpty()) return url_;
    // Named by its bytes: a file there of their size holds them already.
    const bool there = QFileInfo(path).size() == qint64(picture->size());
    if (there || (QDir().mkpath(folder_) && !WriteFileAtomically(QFile::encodeName(path).toStdString(), *picture))) {
        path_ = path;
        url_ = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
    return url_;
}

void CoverArtFile::RemoveShown()
{
    if (!path_.isEmpty()) QFile::remove(path_);
    path_.clear();
    url_.clear();
}

}  // namespace rorizu
