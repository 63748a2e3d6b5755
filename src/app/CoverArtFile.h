#pragma once
#include <QString>
#include <memory>
#include <string>

namespace rorizu {

// The cover of the track the media controls show, as a file a panel can load by its address: in
// the user's cache folder, named by its bytes (the same cover from track to track is one file,
// written once), removed once no longer shown.
class CoverArtFile {
public:
    // In the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
    CoverArtFile();
    explicit CoverArtFile(QString folder);
    ~CoverArtFile();
    CoverArtFile(const CoverArtFile&) = delete;
    CoverArtFile& operator=(const CoverArtFile&) = delete;

    // The file:// address of `picture` (an image file's bytes), written if it is not there yet;
    // the cover shown before is removed. Empty for no picture, and when it cannot be written.
    QString Show(const std::shared_ptr<const std::string>& picture);

private:
    void RemoveShown();

    QString folder_;
    std::shared_ptr<const std::string> shown_;
    QString path_;
    QString url_;
};

}  // namespace rorizu
