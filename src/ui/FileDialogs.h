#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace rorizu::ui {

// A file pattern that matches whatever the case of its letters ("*.mp3" -> "*.[mM][pP]3"), so that
// SONG.MP3 is offered as well: Linux file names keep the case they were given.
QString CaseInsensitivePattern(const QString& pattern);

// The open dialog of sound files: "Звуковые файлы" over *.mp3 *.mid *.midi *.wav *.wma *.wmv first,
// then "Все звуковые файлы" over every format the player plays (platform/SoundFormats.h).
// A typed name that does not exist is taken as it is. Starts at the file chosen the time before.
std::optional<std::string> AskSoundFile(QWidget* parent);
// The playlist dialogs: "Лист воспроизведения" over *.pls; the load dialog also offers the M3U and
// XSPF playlists (*.m3u, *.m3u8, *.xspf) written by other players. The save dialog also offers M3U8 (a name chosen
// under it ends in ".m3u8"), adds no other suffix and does not ask before replacing a file.
std::optional<std::string> AskPlaylistToSave(QWidget* parent);
std::optional<std::string> AskPlaylistToLoad(QWidget* parent);

}  // namespace rorizu::ui
