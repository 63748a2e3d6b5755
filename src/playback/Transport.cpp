#include "playback/Transport.h"

#include "playback/PlaybackTick.h"
#include "playback/StreamTick.h"
#include "playback/TrackLoading.h"

namespace rorizu {

namespace {

// Plays, and first opens the loaded track again from its start when its load found no sound
// output: the output may be back by now.
void PlayTryingTheOutputAgain(Player& p)
{
    if (!p.device.IsOpen() && p.state.OutputUnavailable) {
        LoadTrack(p, p.state.CurrentTrackPath);
        p.device.SetPosition(0);
        p.store.SetPosition(0);
        p.store.SetMax(p.device.Length());
    }
    p.device.Play();
}

}  // namespace

void PlayCommand(Player& p)
{
    if (!p.TrackLoaded()) return;
    p.state.UserPaused = 0;
    PlayTryingTheOutputAgain(p);
}

void StopCommand(Player& p)
{
    if (!p.TrackLoaded()) return;
    p.state.AwaitingServedPlaylist = 0;
    p.device.Stop();
    p.store.SetPosition(0);
    p.device.SetPosition(0);
}

void PauseCommand(Player& p)
{
    if (!p.TrackLoaded()) return;
    const bool wasPaused = p.device.Mode() == MediaMode::Paused;
    p.state.AwaitingServedPlaylist = 0;
    p.device.Pause();
    // A resume clears the flag: left set, it would keep the playing track from ever ending and the
    // playlist would halt after it.
    p.state.UserPaused = wasPaused ? 0 : 1;
}

void BackPressed(Player& p)
{
    if (p.TrackLoaded()) p.state.ScanBackHeld = 1;
}

void BackReleased(Player& p)
{
    if (p.TrackLoaded()) p.state.ScanBackHeld = 0;
}

void ForwardPressed(Player& p)
{
    if (p.TrackLoaded()) p.state.ScanForwardHeld = 1;
}

void ForwardReleased(Player& p)
{
    if (p.TrackLoaded()) p.state.ScanForwardHeld = 0;
}

void ToStartCommand(Player& p)
{
    if (!p.TrackLoaded() || OnAir(p)) return;
    const bool wasPlaying = p.device.Mode() == MediaMode::Playing;
    p.device.SetPosition(0);
    p.store.SetPosition(0);
    if (wasPlaying) p.device.Play();
}

void ToEndCommand(Player& p)
{
    if (!p.TrackLoaded() || OnAir(p)) return;
    p.device.SetPosition(p.device.Length());
    p.store.SetPosition(p.device.Length());
}

void KeyToggle(Player& p, char32_t character)
{
    // "p", and the character numbered 0xA7: the section sign in Windows-1251, which no Russian
    // keyboard types, and in the DOS Cyrillic code page "з", the letter on the key of "p" in the
    // Russian layout. Both are taken, so the key pauses in either layout. Lower case only.
    if (character != U'p' && character != U'\u00A7' && character != U'\u0437') return;
    if (!p.TrackLoaded()) return;
    if (p.device.Mode() == MediaMode::Playing) {
        p.device.Pause();
        p.state.UserPaused = 1;
        p.state.AwaitingServedPlaylist = 0;
    } else {
        p.state.UserPaused = 0;
        PlayTryingTheOutputAgain(p);
    }
}

void NextEntryCommand(Player& p)
{
    StepEntriesCommand(p, 1, 1);
}

void PreviousEntryCommand(Player& p)
{
    StepEntriesCommand(p, -1, -1);
}

void StepEntriesCommand(Player& p, int firstStep, std::int64_t steps)
{
    const int n = p.playlist.Count();
    if (n <= 1) return;
    const bool forward = steps > 0;
    // With none current, the first step alone chooses where the count starts, as that press would
    // (Next the first entry, Previous the last); the steps after it count from there.
    std::int64_t from = p.playlist.ItemIndex();
    if (from < 0) {
        from = firstStep > 0 ? 0 : n - 1;
        steps -= firstStep;
    }
    const int index = static_cast<int>(((from + steps) % n + n) % n);
    if (forward) {
        AdvanceToEntry(p, index);
        return;
    }
    // Back (or there and back): as Previous, which leaves an entry that cannot be opened where it
    // is, since moving on past it would lead back where the user came from.
    p.playlist.SetItemIndex(index);
    LoadTrack(p, p.playlist.Path(index));
    p.device.SetPosition(0);
    p.store.SetPosition(0);
    p.store.SetMax(p.device.Length());
    p.device.Play();
}

void CdTrayCommand(PlayerState& state, CdCommandSender& cd)
{
    // The result is not looked at: the flag records what was sent, not what the tray did.
    if (state.CdDoorOpen) {
        cd.Send(kCdDoorClosed);
        state.CdDoorOpen = 0;
    } else {
        cd.Send(kCdDoorOpen);
        state.CdDoorOpen = 1;
    }
}

}  // namespace rorizu
