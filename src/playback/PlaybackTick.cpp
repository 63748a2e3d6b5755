#include "playback/PlaybackTick.h"

#include "playback/Sliders.h"
#include "playback/StreamTick.h"
#include "playback/TimeCode.h"
#include "playback/TrackLoading.h"

namespace rorizu {

namespace {

// The entry the advance makes current: the next one, the first after the last or with none current.
int NextEntryIndex(const Playlist& list)
{
    const int n = list.Count();
    const int i = list.ItemIndex();
    return i + 2 <= n ? i + 1 : 0;
}

}  // namespace

void AdvanceToNextEntry(Player& p)
{
    AdvanceToEntry(p, NextEntryIndex(p.playlist));
}

void AdvanceToEntry(Player& p, int index)
{
    p.playlist.SetItemIndex(index);
    const int failuresSoFar = p.state.AdvanceFailuresInARow;
    try {
        LoadTrack(p, p.playlist.Path(p.playlist.ItemIndex()));
    } catch (const EMCIDeviceError& error) {
        // Without a sound output no entry would play: the advance stops at this one, told once.
        if (error.Kind() == DeviceErrorKind::Output) throw;
        // The next tick moves on past this entry, unless a whole round has failed.
        p.state.AdvanceOpenFailed = 1;
        p.state.AdvanceFailuresInARow = failuresSoFar + 1;
        throw;
    }
    p.device.SetPosition(0);
    p.store.SetPosition(0);
    p.store.SetMax(p.device.Length());
    p.device.Play();
}

namespace {

// The device went on into `wentOn` by itself when the track before ended (the gapless advance).
// When that is the entry the advance chooses, it is taken over with every effect of the advance but
// the device's close, open and seek; otherwise the list changed after it was queued, and the advance
// (or the lone track's rewind) runs as for a device that stopped at the end.
void MeetTheNextEntry(Player& p, const std::string& wentOn)
{
    if (p.playlist.Count() > 1 && p.playlist.Path(NextEntryIndex(p.playlist)) == wentOn) {
        p.playlist.SetItemIndex(NextEntryIndex(p.playlist));
        TakeOverTrack(p, wentOn);
        p.store.SetPosition(0);
        p.store.SetMax(p.device.Length());
        p.device.Play();
    } else if (p.playlist.Count() > 1) {
        AdvanceToNextEntry(p);
    } else {
        LoadTrack(p, p.state.CurrentTrackPath);
        p.device.Stop();
        p.device.SetPosition(0);
        p.store.SetPosition(0);
    }
}

// Hands the device the entry the advance would choose now, so that it can go on into it without a
// gap; a lone entry has none. Not while a scan or a seek is held: each of their steps drops it.
void QueueTheNextEntry(Player& p)
{
    const auto& s = p.state;
    if (!p.device.IsOpen() || p.device.Mode() != MediaMode::Playing || s.ScanBackHeld || s.ScanForwardHeld ||
        s.SeekThumbHeld)
        return;
    const std::string next = p.playlist.Count() > 1 ? p.playlist.Path(NextEntryIndex(p.playlist)) : std::string();
    if (p.device.QueuedNext() != next) p.device.QueueNext(next);
}

// Seeks a held scan one step; from rest the device is left at rest further on.
void ScanStep(Player& p, std::int32_t firstStep, std::int32_t secondStep, bool& scanFromRest)
{
    if (p.device.Mode() != MediaMode::Playing) scanFromRest = true;
    p.device.Pause();
    p.device.SetPosition(p.device.Position() + firstStep);
    p.device.Play();
    if (scanFromRest) {
        p.device.SetPosition(p.device.Position() + secondStep);
        p.device.Pause();
        p.store.SetPosition(p.device.Position());
    }
}

}  // namespace

void Timer1Timer(Player& p)
{
    auto& state = p.state;
    auto& device = p.device;
    auto& store = p.store;
    auto& view = p.view;

    // What the device did by itself since the last tick is taken in here, once: every read below
    // sees the same device, whatever their order.
    device.Pump();
    if (FollowStream(p)) return;

    state.TitleLabelLeftShown = view.OuterWidth() / 2 - view.TitleLabelWidth() / 2;
    view.SetTitleLabelLeft(state.TitleLabelLeftShown);
    if (!state.CurrentTrackPath.empty()) view.SetTitleLabelCaption(state.CurrentTrackTitle);

    // With a track that failed to open, no device is there to ask: the failed load said so once.
    const bool deviceOpen = device.IsOpen();
    // A held seek thumb has stopped the track and put the store where the thumb stands, the end
    // included: that is no end of the track. Nothing ends, advances or rewinds it until the release
    // seeks it.
    const bool thumbHeld = state.SeekThumbHeld != 0;

    // End of track. Only a device standing at its end has ended: a stop in the middle (a click on
    // the seek track, a scan from rest) is not the end of the song. A track so short that no tick
    // saw it play has left the store at 0, and has ended all the same. A device that went on into the
    // next entry has ended the track before just the same, and needs no seek.
    // Whether the device may yet go on by itself.
    const bool nextQueued = deviceOpen && !device.QueuedNext().empty();
    const std::string wentOn = deviceOpen ? device.TakeWentOn() : std::string();
    if (!wentOn.empty()) {
        store.SetPosition(store.Max());
    } else if (deviceOpen && !thumbHeld && device.Mode() != MediaMode::Playing &&
               (store.Position() > 0 || device.Length() > 0) && !state.UserPaused &&
               device.Position() >= device.Length()) {
        store.SetPosition(store.Max());
        device.SetPosition(store.Max());
    }

    // At the end the track is shown as a stopped one is, also when the device already plays on.
    const bool showsPlaying = wentOn.empty() && device.Mode() == MediaMode::Playing;
    const std::int32_t positionShown = store.Position();
    const std::int32_t lengthShown = store.Max();
    view.SetPositionLabel(FormatTimeCode(positionShown, showsPlaying ? -1 : 0));
    view.SetLengthLabel(FormatTimeCode(lengthShown, lengthShown == 0 ? -2 : -1));

    if (!state.VolumeThumbHeld) SyncVolumeThumb(p);

    if (p.TrackLoaded()) {
        if (!wentOn.empty()) {
            MeetTheNextEntry(p, wentOn);
        } else if (thumbHeld) {
            // The release seeks the track that was playing when the thumb was pressed.
        } else if (nextQueued && device.Mode() == MediaMode::Playing) {
            // Still playing at its length with the next entry queued, the device goes on into it or
            // stops next (or has just gone on, which the next tick meets): advancing now would reopen
            // what it plays without a gap.
        } else if (deviceOpen) {
            if (device.Length() == store.Position() && p.playlist.Count() > 1) AdvanceToNextEntry(p);
            if (device.Length() == store.Position() && p.playlist.Count() <= 1) {
                device.Stop();
                device.SetPosition(0);
                store.SetPosition(0);
            }
        } else if (state.AdvanceOpenFailed) {
            // The advance met an entry that cannot be opened: go on to the one after it, once round.
            if (p.playlist.Count() > 1 && state.AdvanceFailuresInARow < p.playlist.Count()) {
                AdvanceToNextEntry(p);
            } else {
                state.AdvanceOpenFailed = 0;
            }
        }
    }

    if (device.Mode() == MediaMode::Playing) {
        store.SetMax(device.Length());
        store.SetPosition(device.Position());
    }

    bool scanFromRest = false;
    if (deviceOpen && state.ScanForwardHeld == 1) ScanStep(p, 1, 200, scanFromRest);
    if (deviceOpen && state.ScanBackHeld == 1) ScanStep(p, -1000, -200, scanFromRest);

    if (p.TrackLoaded()) QueueTheNextEntry(p);

    if (!state.SeekThumbHeld) SyncSeekThumb(p);
    state.TimeCodesBehind = store.Position() != positionShown || store.Max() != lengthShown ? 1 : 0;

    // Playback that broke on its own (a damaged file, the sound server gone) is told once.
    if (auto error = device.TakeLastError()) throw EMCIDeviceError(*error);
}

bool TickIsBusy(Player& p)
{
    const bool titleBehind = p.state.TitleLabelLeftShown != p.view.OuterWidth() / 2 - p.view.TitleLabelWidth() / 2;
    return !TickFollowsOnlyPlayback(p) || p.device.Mode() == MediaMode::Playing || p.state.TimeCodesBehind ||
           titleBehind;
}

bool TickFollowsOnlyPlayback(Player& p)
{
    const auto& s = p.state;
    return !(s.ScanBackHeld || s.ScanForwardHeld || s.SeekThumbHeld || s.VolumeThumbHeld);
}

}  // namespace rorizu
