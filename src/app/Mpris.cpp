#include "app/Mpris.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaType>
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/PlayerApplication.h"
#include "app/PlayerController.h"
#include "platform/AppIdentity.h"
#include "platform/SoundFormats.h"
#include "playback/NameEncoding.h"
#include "playback/ShownName.h"
#include "playback/Sliders.h"
#include "playback/Transport.h"
#include "playlist/FileUri.h"
#include "playlist/WebAddress.h"

namespace rorizu {

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.rorizu");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The path that tells clients there is no current track; it keeps the metadata's id valid when
// nothing is loaded.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// How far a playing position read at a tick may stand from where the clock puts it: the tick's own
// lateness and the sound output's steps. Only while playing: at rest it stands exactly still.
constexpr std::int64_t kPlayingSlackMs = 500;

// Whether the position moved between two ticks other than by playing: at rest it stays where it
// was; playing all along takes it where the clock puts it, and a start or a pause in between
// anywhere from where it was up to there.
bool MovedOtherThanByPlaying(std::int64_t fromMs, bool wasPlaying, std::int64_t toMs, bool isPlaying,
                             std::int64_t elapsedMs)
{
    if (!wasPlaying && !isPlaying) return toMs != fromMs;
    const std::int64_t earliest = (wasPlaying && isPlaying ? fromMs + elapsedMs : fromMs) - kPlayingSlackMs;
    const std::int64_t latest = fromMs + elapsedMs + kPlayingSlackMs;
    return toMs < earliest || toMs > latest;
}

// A name as the window shows it: UTF-8, or else Windows-1251.
QString FromBytes(const std::string& bytes)
{
    return QString::fromStdString(NameAsUtf8(bytes));
}

}  // namespace

// org.mpris.MediaPlayer2
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    // The service is also the QObject parent: that makes the bus find the adaptor when the service
    // is registered, and deletes it with the service.
    explicit MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QString::fromLatin1(AppIdentity::kName); }
    QString DesktopEntry() const { return QString::fromLatin1(AppIdentity::kId); }
    QStringList SupportedUriSchemes() const
    {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }
    QStringList SupportedMimeTypes() const
    {
        QStringList types;
        for (const std::string& type : PlayedMimeTypes()) types << QString::fromStdString(type);
        return types;
    }

public Q_SLOTS:
    void Raise() { service_->Raise(); }
    void Quit() { service_->Quit(); }

private:
    MprisService* service_;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    explicit MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service)
    {
        // Connects the service's Seeked to the signal of the same signature here, which is the one
        // that reaches the bus. If the two signatures differ, seeks are no longer announced.
        setAutoRelaySignals(true);
    }

    QString PlaybackStatus() { return service_->PlaybackStatus(); }
    // The player plays at its one speed.
    double Rate() const { return 1.0; }
    void SetRate(double rate)
    {
        // A client that sets 0 means a pause; any other rate is outside 1..1 and ignored.
        if (rate == 0.0) service_->Pause();
    }
    QVariantMap Metadata() { return service_->Metadata(); }
    double Volume() { return service_->Volume(); }
    void SetVolume(double volume) { service_->SetVolume(volume); }
    qlonglong Position() { return service_->Position(); }
    double MinimumRate() const { return 1.0; }
    double MaximumRate() const { return 1.0; }
    bool CanGoNext() { return service_->CanGoNext(); }
    bool CanGoPrevious() { return service_->CanGoPrevious(); }
    bool CanPlay() { return service_->CanPlay(); }
    bool CanPause() { return service_->CanPause(); }
    bool CanSeek() { return service_->CanSeek(); }
    bool CanControl() const { return true; }

public Q_SLOTS:
    void Next() { service_->Next(); }
    void Previous() { service_->Previous(); }
    void Pause() { service_->Pause(); }
    void PlayPause() { service_->PlayPause(); }
    void Stop() { service_->Stop(); }
    void Play() { service_->Play(); }
    void Seek(qlonglong Offset) { service_->Seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) { service_->SetPosition(TrackId, Position); }
    void OpenUri(const QString& Uri) { service_->OpenUri(Uri); }

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    MprisService* service_;
};

MprisService::MprisService(PlayerApplication& app)
    : app_(app),
      pending_(PendingCommands::Runners{
          [this](int firstStep, std::int64_t steps) {
              Run([firstStep, steps](Player& p) { StepEntriesCommand(p, firstStep, steps); });
          },
          [this](const std::vector<std::vector<std::string>>& drops) { app_.controller->OpenFilesInTurn(drops); },
          [this](std::int64_t offsetUs) { SeekBy(offsetUs); },
          [this](const std::string& trackId, std::int64_t positionUs) { SeekTo(trackId, positionUs); },
      })
{
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisService::~MprisService()
{
    if (!published_) return;
    if (app_.controller) app_.controller->OnTicked = nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kServiceName);
    bus.unregisterObject(kObjectPath);
}

bool MprisService::Publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) return false;
    if (!bus.registerService(kServiceName)) {
        bus.unregisterObject(kObjectPath);
        return false;
    }
    published_ = true;
    told_.at = std::chrono::steady_clock::now();
    app_.controller->OnTicked = [this] { AfterTick(); };
    return true;
}

Player& MprisService::player()
{
    return app_.controller->player();
}

void MprisService::Run(const std::function<void(Player&)>& command)
{
    app_.controller->Handle(command);
    app_.controller->RequestTick();
}

// Every method only leaves its command with pending_ and returns: the client has its answer before
// the command runs.

void MprisService::Raise()
{
    pending_.Then([this] { app_.controller->BringToFront(); });
}

void MprisService::Quit()
{
    pending_.Then([this] { app_.controller->Close(); });
}

void MprisService::Play()
{
    pending_.Then([this] { Run(PlayCommand); });
}

void MprisService::Pause()
{
    pending_.Then([this] {
        // The Pause button toggles; a client's Pause must leave a paused or stopped track alone.
        if (app_.platform.device->Mode() != MediaMode::Playing) return;
        Run(PauseCommand);
    });
}

void MprisService::PlayPause()
{
    // The key toggle, as the "p" key runs it.
    pending_.Then([this] { Run([](Player& p) { KeyToggle(p, U'p'); }); });
}

void MprisService::Stop()
{
    pending_.Then([this] { Run(StopCommand); });
}

void MprisService::Next()
{
    pending_.Next();
}

void MprisService::Previous()
{
    pending_.Previous();
}

void MprisService::Seek(qlonglong offsetUs)
{
    pending_.Seek(offsetUs);
}

void MprisService::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs)
{
    // Checked now as well as when it runs: one that is wrong already must not take the place of a
    // good one that waits.
    if (!CanSeek() || trackId != TrackId()) return;
    if (positionUs < 0 || positionUs > qlonglong{app_.platform.device->Length()} * 1000) return;
    pending_.SetPosition(trackId.path().toStdString(), positionUs);
}

void MprisService::OpenUri(const QString& uri)
{
    // Local files and addresses on the web: any other scheme does nothing, as the interface allows.
    if (IsWebAddress(uri.toStdString())) {
        pending_.Open({uri.toStdString()});
        return;
    }
    auto path = LocalPathFromFileUri(uri.toStdString());
    if (!path) return;
    pending_.Open({std::move(*path)});
}

void MprisService::SeekBy(std::int64_t offsetUs)
{
    if (!CanSeek()) return;
    const std::int64_t target = std::int64_t{app_.store.Position()} * 1000 + offsetUs;
    if (target > std::int64_t{app_.platform.device->Length()} * 1000) {
        // Past the end: the next track, as a client asks of a seek beyond the end.
        Run(NextEntryCommand);
        return;
    }
    const auto ms = static_cast<std::int32_t>(std::max<std::int64_t>(target, 0) / 1000);
    app_.controller->Handle([ms](Player& p) { SeekToPosition(p, ms); });
    TellSeeked();
    app_.controller->RequestTick();
}

void MprisService::SeekTo(const std::string& trackId, std::int64_t positionUs)
{
    if (!CanSeek()) return;
    // A call meant for a track that is no longer loaded is stale: a Next that waited before it
    // loaded another.
    if (QString::fromStdString(trackId) != TrackId().path()) return;
    if (positionUs < 0 || positionUs > std::int64_t{app_.platform.device->Length()} * 1000) return;
    const auto ms = static_cast<std::int32_t>(positionUs / 1000);
    app_.controller->Handle([ms](Player& p) { SeekToPosition(p, ms); });
    TellSeeked();
    app_.controller->RequestTick();
}

bool MprisService::Midway() const
{
    return app_.controller && app_.controller->Waiting() && published_;
}

QString MprisService::PlaybackStatus()
{
    if (Midway()) return told_.status;
    switch (app_.platform.device->Mode()) {
    case MediaMode::Playing:
        return QStringLiteral("Playing");
    case MediaMode::Paused:
        return QStringLiteral("Paused");
    default:
        break;
    }
    // A track at rest part-way (after a seek while paused, a scan from rest) plays on from there,
    // as a paused one does; at its start it is stopped.
    if (app_.platform.device->IsOpen() && app_.store.Position() > 0) return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

// With LoadCount at 7 the id ends in "/Track/7". A file name could not stand here as it is, since
// an object path allows only letters, digits and underscores between its slashes.
QDBusObjectPath MprisService::TrackId()
{
    if (!player().TrackLoaded()) return QDBusObjectPath(kNoTrack);
    return QDBusObjectPath(QStringLiteral("/io/github/rorizu/Player/Track/%1").arg(app_.state.LoadCount));
}

QVariantMap MprisService::Metadata()
{
    if (Midway()) return told_.metadata;
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId()));
    MediaDevice& device = *app_.platform.device;
    TrackTags tags = player().TrackLoaded() && device.IsOpen() ? device.Tags() : TrackTags{};
    const QString art = cover_.Show(tags.picture);
    if (!player().TrackLoaded()) return map;
    const std::string& path = app_.state.CurrentTrackPath;
    if (device.IsOpen()) map.insert(QStringLiteral("mpris:length"), qlonglong{device.Length()} * 1000);
    // A path longer than any the system takes names no file, and has no address.
    if (!path.empty() && path.front() == '/' && path.size() < PATH_MAX)
        map.insert(QStringLiteral("xesam:url"), QString::fromStdString(FileUriFromPath(path)));
    // A station's song on air is its title, as it changes.
    if (const StreamStatus stream = device.Stream(); stream.live) {
        map.insert(QStringLiteral("xesam:url"), QString::fromStdString(path));
        tags.title = !stream.title.empty()                     ? stream.title
                     : !app_.state.CurrentStationTitle.empty() ? app_.state.CurrentStationTitle
                                                               : stream.station;
    }
    map.insert(QStringLiteral("xesam:title"),
               tags.title.empty() ? FromBytes(ShownName(path)) : QString::fromStdString(tags.title));
    if (!tags.artist.empty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{QString::fromStdString(tags.artist)});
    if (!tags.album.empty()) map.insert(QStringLiteral("xesam:album"), QString::fromStdString(tags.album));
    if (tags.trackNumber > 0 && tags.trackNumber <= INT_MAX)
        map.insert(QStringLiteral("xesam:trackNumber"), static_cast<int>(tags.trackNumber));
    if (!art.isEmpty()) map.insert(QStringLiteral("mpris:artUrl"), art);
    return map;
}

// The two 16-bit channel levels share one 32-bit word. Alike, they make level * 65537, and
// 4294967295 is 65535 * 65537, so the quotient is level / 65535. When they differ, the upper half
// decides nearly all of the result.
double MprisService::Volume()
{
    // The ratio the volume slider shows: with both channels alike, the level over 65535.
    return GetWaveVolume(*app_.platform.volume) / 4294967295.0;
}

void MprisService::SetVolume(double volume)
{
    if (std::isnan(volume)) return;
    const double share = std::clamp(volume, 0.0, 1.0);
    const auto level = static_cast<std::uint32_t>(std::lround(share * 65535));
    pending_.Then([this, level] { Run([level](Player& p) { SetWaveVolume(p.volume, level + level * 65536u); }); });
}

qlonglong MprisService::Position()
{
    if (Midway()) return qlonglong{told_.positionMs} * 1000;
    return qlonglong{app_.store.Position()} * 1000;
}

bool MprisService::CanGoNext()
{
    // The place in the list plays no part, so next and previous are both offered at the first and
    // the last entry too.
    return app_.playlist.Count() > 1;
}

bool MprisService::CanGoPrevious()
{
    return app_.playlist.Count() > 1;
}

bool MprisService::CanPlay()
{
    if (Midway()) return told_.canPlay;
    return player().TrackLoaded();
}

bool MprisService::CanPause()
{
    if (Midway()) return told_.canPause;
    return player().TrackLoaded();
}

bool MprisService::CanSeek()
{
    if (Midway()) return told_.canSeek;
    return player().TrackLoaded() && app_.platform.device->IsOpen() && app_.platform.device->Length() > 0;
}

// Moves only the position and its time in the snapshot. The other fields keep their old values, so
// the next tick still finds and sends what else the seek changed.
void MprisService::TellSeeked()
{
    told_.positionMs = app_.store.Position();
    told_.at = std::chrono::steady_clock::now();
    Q_EMIT Seeked(qlonglong{told_.positionMs} * 1000);
}

void MprisService::AfterTick()
{
    Told now;
    now.status = PlaybackStatus();
    now.loadCount = app_.state.LoadCount;
    now.loaded = player().TrackLoaded();
    now.length = app_.platform.device->IsOpen() ? app_.platform.device->Length() : -1;
    now.streamTitle = app_.platform.device->Stream().title;
    now.volume = Volume();
    now.canGoNext = CanGoNext();
    now.canGoPrevious = CanGoPrevious();
    now.canPlay = CanPlay();
    now.canPause = CanPause();
    now.canSeek = CanSeek();
    now.positionMs = app_.store.Position();
    now.playing = app_.platform.device->Mode() == MediaMode::Playing;
    // Read on every tick: the tags of a file gone into without a gap come while it plays.
    if (now.loaded && app_.platform.device->IsOpen()) now.tags = app_.platform.device->Tags();
    now.at = std::chrono::steady_clock::now();

    QVariantMap changed;
    if (now.status != told_.status) changed.insert(QStringLiteral("PlaybackStatus"), now.status);
    // Every load counts, so the count alone tells a new track: the path, which may be a playlist line
    // of megabytes, is neither copied nor compared on every tick.
    const bool newTrack = now.loadCount != told_.loadCount || now.loaded != told_.loaded;
    if (newTrack || now.length != told_.length || !(now.tags == told_.tags) || now.streamTitle != told_.streamTitle) {
        now.metadata = Metadata();
        changed.insert(QStringLiteral("Metadata"), now.metadata);
    } else {
        now.metadata = told_.metadata;
    }
    if (now.volume != told_.volume) changed.insert(QStringLiteral("Volume"), now.volume);
    if (now.canGoNext != told_.canGoNext) changed.insert(QStringLiteral("CanGoNext"), now.canGoNext);
    if (now.canGoPrevious != told_.canGoPrevious) changed.insert(QStringLiteral("CanGoPrevious"), now.canGoPrevious);
    if (now.canPlay != told_.canPlay) changed.insert(QStringLiteral("CanPlay"), now.canPlay);
    if (now.canPause != told_.canPause) changed.insert(QStringLiteral("CanPause"), now.canPause);
    if (now.canSeek != told_.canSeek) changed.insert(QStringLiteral("CanSeek"), now.canSeek);

    // A move of the position within one track that playing did not make: a seek by the seek bar,
    // To start, a held Back, a scan from rest. A stop rewinds, and says so by its status.
    const bool jumped =
        !newTrack && now.status != QStringLiteral("Stopped") &&
        MovedOtherThanByPlaying(told_.positionMs, told_.playing, now.positionMs, now.playing,
                                std::chrono::duration_cast<std::chrono::milliseconds>(now.at - told_.at).count());
    told_ = now;

    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << kPlayerInterface << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
    if (jumped) Q_EMIT Seeked(qlonglong{now.positionMs} * 1000);
}

}  // namespace rorizu

#include "Mpris.moc"
