#include "playback/StreamTick.h"

#include "playback/PlaybackTick.h"
#include "playback/ShownName.h"
#include "playback/Sliders.h"
#include "playback/TimeCode.h"

namespace rorizu {

std::string BufferingCaption(int percent)
{
    return "Буферизация… " + std::to_string(percent) + " %";
}

void GoPastBrokenStation(Player& p)
{
    const int failures = p.state.AdvanceFailuresInARow + 1;
    if (p.playlist.Count() > 1 && failures < p.playlist.Count()) {
        p.state.AdvanceFailuresInARow = failures;
        AdvanceToNextEntry(p);
        p.state.AdvanceFailuresInARow = failures;
    } else {
        p.state.AdvanceFailuresInARow = 0;
        p.device.Stop();
    }
}

bool OnAir(Player& p)
{
    return p.TrackLoaded() && p.device.IsOpen() && p.device.Stream().live;
}

bool FollowStream(Player& p)
{
    MediaDevice& device = p.device;
    if (!p.TrackLoaded() || !device.IsOpen()) return false;
    const StreamStatus stream = device.Stream();
    if (!stream.live) return false;
    MainWindowView& view = p.view;

    // The playlist's title for the station, else the name its server gives it, else its address.
    const std::string station = !p.state.CurrentStationTitle.empty() ? p.state.CurrentStationTitle
                                : stream.station.empty()             ? ShownName(p.state.CurrentTrackPath)
                                                                     : stream.station;
    view.SetTitleLabelLeft(view.OuterWidth() / 2 - view.TitleLabelWidth() / 2);
    view.SetTitleLabelCaption(stream.title.empty() ? station : stream.title);
    view.SetCaption(stream.reconnecting             ? std::string(kReconnectingCaption)
                    : stream.bufferingPercent < 100 ? BufferingCaption(stream.bufferingPercent)
                                                    : station);

    const bool playing = device.Mode() == MediaMode::Playing;
    view.SetPositionLabel(FormatTimeCode(playing ? device.Position() : 0, playing ? -1 : 0));
    view.SetLengthLabel(FormatTimeCode(0, 0));
    p.store.SetMax(0);
    p.store.SetPosition(0);
    if (!p.state.VolumeThumbHeld) SyncVolumeThumb(p);
    if (!p.state.SeekThumbHeld) SyncSeekThumb(p);

    // A station heard is a fresh start for the advance over those that fail.
    if (playing && !stream.reconnecting && device.Position() > 0) p.state.AdvanceFailuresInARow = 0;
    // A stream that broke (the network, the server gone, its tries to connect again run out) is told
    // once, and the list goes on past it as past a damaged file: once round, as the advance over
    // files that do not open goes (a list of stations that all refuse is not connected for ever).
    std::optional<std::string> error = device.TakeLastError();
    // A link whose server sends a station's playlist stands for the stations it lists: the window
    // reads it and puts them in its place. One it will not read breaks as any other.
    if (error && stream.servedPlaylist && view.ReadServedPlaylist(p.playlist.ItemIndex(), p.state.CurrentTrackPath)) {
        p.state.AwaitingServedPlaylist = 1;
        return true;
    }
    if (!playing && (stream.endedByServer || error) && !p.state.UserPaused) GoPastBrokenStation(p);
    if (error) throw EMCIDeviceError(*error);
    return true;
}

}  // namespace rorizu
