/*
 * Converts between thumb places, track positions and volume levels, and applies the mouse handling
 * of both sliders. A seek drag stops the device on press, changes only the store while moving, and
 * sends the store's position to the device on release, resuming if it was playing. The volume
 * slider instead writes its level at every move. Both drags share ThumbGrabOffset, set anew by
 * each press.
 */
#include "playback/Sliders.h"

#include "playback/Rounding.h"
#include "playback/StreamTick.h"

namespace rorizu {

int SeekThumbLeftFor(std::int32_t position, std::int32_t max)
{
    if (max == 0) return SeekBarGeometry::kThumbMinLeft;
    // 30000 of 120000 ms is a quarter of the travel: 55 + 8 puts the thumb at 63.
    return static_cast<int>(RoundHalfEven(static_cast<double>(position) / max * SeekBarGeometry::kTravel)) +
           SeekBarGeometry::kThumbMinLeft;
}

std::int32_t SeekPositionFor(int thumbLeft, std::int32_t max)
{
    // The inverse: 63 gives 55 / 220, so 30000 of 120000 ms. One pixel there is about 545 ms.
    const double share = static_cast<double>(thumbLeft - SeekBarGeometry::kThumbMinLeft) / SeekBarGeometry::kTravel;
    const double ms = share * max;
    // Far outside the track the store clamps anyway; keep the value inside 32 bits on the way.
    if (ms < INT32_MIN) return INT32_MIN;
    if (ms > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(RoundHalfEven(ms));
}

int VolumeThumbLeftFor(std::uint32_t volume)
{
    // The right channel is the high 16 bits, so it outweighs the left: 0x80000000 gives 30 + 7 =
    // 37.
    return static_cast<int>(RoundHalfEven(volume / 4294967295.0 * VolumeSliderGeometry::kTravel)) +
           VolumeSliderGeometry::kTrackLeft + 1;
}

std::uint16_t VolumeLevelFor(int thumbLeft)
{
    const double share =
        static_cast<double>(thumbLeft - VolumeSliderGeometry::kTrackLeft - 1) / VolumeSliderGeometry::kTravel;
    // 37 gives half of 65535, rounded to 32768. The thumb must already be clamped, or the result
    // would not fit 16 bits.
    return static_cast<std::uint16_t>(RoundHalfEven(share * 65535));
}

void SyncSeekThumb(Player& p)
{
    p.view.SetSeekThumbLeft(SeekThumbLeftFor(p.store.Position(), p.store.Max()));
}

void SeekThumbDown(Player& p)
{
    if (!p.TrackLoaded() || OnAir(p)) return;
    // Asked before Stop, which would otherwise hide that the track was playing.
    p.state.ResumeAfterSeek = p.device.Mode() == MediaMode::Playing ? 1 : 0;
    p.device.Stop();
    p.state.SeekThumbHeld = 1;
    p.state.ThumbGrabOffset = p.view.SeekThumbWidth() / 2;
}

void SeekThumbMove(Player& p, int x)
{
    if (!p.TrackLoaded() || !p.state.SeekThumbHeld) return;
    // Centres the thumb on the pointer: at 63 with x 20 and offset 5 it moves to 78.
    const int left = p.view.SeekThumbLeft() + x - p.state.ThumbGrabOffset;
    p.view.SetSeekThumbLeft(left);
    p.store.SetPosition(SeekPositionFor(left, p.store.Max()));
    // Places the thumb again from the clamped store, so a drag past either end stops at 8 or 228.
    SyncSeekThumb(p);
}

void SeekThumbUp(Player& p)
{
    if (!p.TrackLoaded() || OnAir(p)) return;
    p.state.SeekThumbHeld = 0;
    p.device.SetPosition(p.store.Position());
    if (p.state.ResumeAfterSeek) p.device.Play();
}

void SeekTrackClick(Player& p)
{
    if (!p.TrackLoaded() || OnAir(p)) return;
    const int screenX = p.view.CursorScreenX();
    p.state.ResumeAfterSeek = p.device.Mode() == MediaMode::Playing ? 1 : 0;
    p.device.Stop();
    const int left = screenX - p.view.OuterLeft() - 8;
    // Under the pointer, unsnapped; the next tick places it from the store.
    p.view.SetSeekThumbLeft(left);
    p.store.SetPosition(SeekPositionFor(left, p.store.Max()));
    p.device.SetPosition(p.store.Position());
    if (p.state.ResumeAfterSeek) p.device.Play();
}

void SeekToPosition(Player& p, std::int32_t ms)
{
    if (!p.TrackLoaded()) return;
    SeekThumbDown(p);
    // Written between press and release, because the release sends the store's position to the
    // device.
    p.store.SetPosition(ms);
    SeekThumbUp(p);
}

std::uint32_t GetWaveVolume(WaveVolume& volume)
{
    if (!volume.HasVolumeControl()) return 0;
    return volume.Read();
}

void SetWaveVolume(WaveVolume& volume, std::uint32_t value)
{
    if (!volume.HasVolumeControl()) return;
    volume.Write(value);
}

void SyncVolumeThumb(Player& p)
{
    p.view.SetVolumeThumbLeft(VolumeThumbLeftFor(GetWaveVolume(p.volume)));
}

namespace {

int ClampVolumeThumb(int left)
{
    // Keeps the thumb within 7 .. 67, hence the level within 0 .. 65535.
    constexpr int lowest = VolumeSliderGeometry::kTrackLeft + 1;
    constexpr int highest = VolumeSliderGeometry::kTrackLeft + 1 + VolumeSliderGeometry::kTravel;
    return left < lowest ? lowest : (left > highest ? highest : left);
}

void ApplyVolumeThumb(Player& p)
{
    const std::uint32_t level = VolumeLevelFor(p.view.VolumeThumbLeft());
    // Puts the same level in both 16-bit halves, so left and right stay equal: 32768 becomes
    // 0x80008000.
    SetWaveVolume(p.volume, level + level * 65536u);
}

}  // namespace

void VolumeThumbDown(Player& p)
{
    p.state.VolumeThumbHeld = 1;
    p.state.ThumbGrabOffset = p.view.VolumeThumbWidth() / 2;
}

void VolumeThumbMove(Player& p, int x)
{
    if (!p.state.VolumeThumbHeld) return;
    p.view.SetVolumeThumbLeft(ClampVolumeThumb(p.view.VolumeThumbLeft() + x - p.state.ThumbGrabOffset));
    ApplyVolumeThumb(p);
}

void VolumeThumbUp(Player& p)
{
    p.state.VolumeThumbHeld = 0;
}

void VolumeTrackClick(Player& p)
{
    const int screenX = p.view.CursorScreenX();
    p.view.SetVolumeThumbLeft(ClampVolumeThumb(screenX - p.view.OuterLeft() - 6));
    ApplyVolumeThumb(p);
}

}  // namespace rorizu
