#pragma once
#include <cstdint>

#include "playback/Player.h"

namespace rorizu {

// Geometry of the two sliders, in the body panel's coordinates.
struct SeekBarGeometry {
    static constexpr int kThumbMinLeft = 8;  // position 0
    static constexpr int kTravel = 220;      // the thumb's left edge runs 8 .. 228
};
struct VolumeSliderGeometry {
    static constexpr int kTrackLeft = 6;  // Image9
    static constexpr int kTrackTop = 80;
    static constexpr int kTravel = 60;  // the thumb's left edge runs track left + 1 .. + 61
};

// The seek thumb's left edge for a position in a track of `max` ms. A length of 0 keeps the thumb
// at its 0 % place.
int SeekThumbLeftFor(std::int32_t position, std::int32_t max);
// The position a seek thumb at `thumbLeft` stands for (not clamped: the store clamps).
std::int32_t SeekPositionFor(int thumbLeft, std::int32_t max);
// The volume thumb's left edge for a wave-out volume (the right channel decides almost alone).
int VolumeThumbLeftFor(std::uint32_t volume);
// The level (0..0xFFFF) a volume thumb at `thumbLeft` stands for.
std::uint16_t VolumeLevelFor(int thumbLeft);

void SyncSeekThumb(Player& p);
void SeekThumbDown(Player& p);         // Image4MouseDown
void SeekThumbMove(Player& p, int x);  // Image4MouseMove, x relative to the thumb
void SeekThumbUp(Player& p);           // Image4MouseUp
void SeekTrackClick(Player& p);        // Image3Click
// For the desktop's media controls: the seek thumb pressed, moved to `ms` and released, in
// one go (the store clamps `ms` into the track).
void SeekToPosition(Player& p, std::int32_t ms);

std::uint32_t GetWaveVolume(WaveVolume& volume);
void SetWaveVolume(WaveVolume& volume, std::uint32_t value);
void SyncVolumeThumb(Player& p);
void VolumeThumbDown(Player& p);         // Image10MouseDown
void VolumeThumbMove(Player& p, int x);  // Image10MouseMove, x relative to the thumb
void VolumeThumbUp(Player& p);           // Image10MouseUp
void VolumeTrackClick(Player& p);        // Image9Click

}  // namespace rorizu
