#pragma once
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/CoverArtFile.h"
#include "app/PendingCommands.h"
#include "platform/MediaDevice.h"

namespace rorizu {

class PlayerApplication;
struct Player;

// The player as the desktop's media controls see it (MPRIS 2.2, the root and the Player
// interfaces at /org/mpris/MediaPlayer2, under org.mpris.MediaPlayer2.rorizu). Each method is
// answered at once; the player's own command for it runs afterwards from the event loop
// (PendingCommands), through the player's controller and its one error boundary, as the window's
// buttons run theirs. What changed is told with
// PropertiesChanged after the tick that sees it.
class MprisService : public QObject {
    Q_OBJECT

public:
    explicit MprisService(PlayerApplication& app);
    ~MprisService() override;

    // Puts the object on the session bus and takes the MPRIS name; false when that fails.
    bool Publish();

    // What the methods and properties of the two interfaces do.
    void Raise();
    void Quit();
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
    void OpenUri(const QString& uri);

    QString PlaybackStatus();
    QVariantMap Metadata();
    double Volume();
    void SetVolume(double volume);
    qlonglong Position();
    bool CanGoNext();
    bool CanGoPrevious();
    bool CanPlay();
    bool CanPause();
    bool CanSeek();

    // The object path of the loaded track's id.
    QDBusObjectPath TrackId();

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    // What the properties that are told on change stood at when last told.
    struct Told {
        QString status;
        std::int32_t loadCount = -1;
        std::int32_t length = -1;
        std::string streamTitle;  // the song on air of a station
        bool loaded = false;
        double volume = -1;
        bool canGoNext = false, canGoPrevious = false, canPlay = false, canPause = false, canSeek = false;
        std::int32_t positionMs = 0;
        bool playing = false;
        QVariantMap metadata;
        TrackTags tags;
        std::chrono::steady_clock::time_point at;
    };

    Player& player();
    // While a command waits on the device (a file opening), the desktop is answered with what it
    // was last told: the player is half-way through the change.
    bool Midway() const;
    // After every tick: tells what changed since the last one, and a jump of the position.
    void AfterTick();
    // Runs a command as its button would, and shows what it did at once.
    void Run(const std::function<void(Player&)>& command);
    // What the commands that come to one do once their turn comes.
    void SeekBy(std::int64_t offsetUs);
    void SeekTo(const std::string& trackId, std::int64_t positionUs);
    void TellSeeked();

    PlayerApplication& app_;
    Told told_;
    bool published_ = false;
    PendingCommands pending_;
    CoverArtFile cover_;
};

}  // namespace rorizu
