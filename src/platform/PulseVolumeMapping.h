#pragma once
#include <pulse/channelmap.h>
#include <pulse/volume.h>

#include <cstdint>

namespace rorizu {

// Between the 32-bit wave volume (left level in the low half, right in the high half, each
// 0..0xFFFF) and a sound-server sink volume. 0..0xFFFF maps linearly onto 0..PA_VOLUME_NORM, so a
// level written and read back comes back unchanged; anything above 100 % reads as 0xFFFF.
std::uint16_t LevelFromPulse(pa_volume_t volume);
pa_volume_t PulseFromLevel(std::uint16_t level);

// Left-side channels give the left level, right-side channels the right level (the loudest of
// each side). A sink with no sided channel (mono, centre only) gives its loudest channel to both.
std::uint32_t WaveVolumeFromSink(const pa_cvolume& volume, const pa_channel_map& map);

// The inverse: left-side channels get the left level, right-side ones the right level, and
// unsided channels (mono, centre, LFE) the louder of the two.
pa_cvolume SinkVolumeFromWave(std::uint32_t waveVolume, const pa_channel_map& map);

}  // namespace rorizu
