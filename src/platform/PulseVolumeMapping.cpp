/*
 * Converts between one packed pair of stereo levels and PulseAudio's volume per channel. Reading
 * first folds the channels into one volume per side and then scales the two; writing scales the
 * two levels first and then deals them out to the channels. Both directions sort channels with
 * SideOf, so they agree on what is left and right. Differences between channels of the same side
 * do not survive a read followed by a write.
 */
#include "platform/PulseVolumeMapping.h"

#include <algorithm>

namespace rorizu {
namespace {

enum class Side { Left, Right, None };

Side SideOf(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
    case PA_CHANNEL_POSITION_REAR_LEFT:
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_LEFT:
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return Side::Left;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_REAR_RIGHT:
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return Side::Right;
    default:
        return Side::None;
    }
}

constexpr std::uint64_t kLevelMax = 0xFFFF;

}  // namespace

std::uint16_t LevelFromPulse(pa_volume_t volume)
{
    // Without this cap a volume just above the norm, 0x10001, would scale to 0x10000 and the
    // 16-bit cast would turn it into 0.
    if (volume >= PA_VOLUME_NORM) return static_cast<std::uint16_t>(kLevelMax);
    return static_cast<std::uint16_t>((std::uint64_t{volume} * kLevelMax + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

pa_volume_t PulseFromLevel(std::uint16_t level)
{
    // Adding half the divisor rounds to nearest: level 0x8000 becomes 32769, which LevelFromPulse
    // turns back into 0x8000.
    return static_cast<pa_volume_t>((std::uint64_t{level} * PA_VOLUME_NORM + kLevelMax / 2) / kLevelMax);
}

std::uint32_t WaveVolumeFromSink(const pa_cvolume& volume, const pa_channel_map& map)
{
    pa_volume_t left = PA_VOLUME_MUTED, right = PA_VOLUME_MUTED, loudest = PA_VOLUME_MUTED;
    bool hasLeft = false, hasRight = false;
    const unsigned channels = std::min<unsigned>(volume.channels, PA_CHANNELS_MAX);
    for (unsigned i = 0; i < channels; ++i) {
        const pa_volume_t v = volume.values[i];
        loudest = std::max(loudest, v);
        // A channel beyond the end of the map has no known position and counts as unsided.
        const Side side = i < map.channels ? SideOf(map.map[i]) : Side::None;
        if (side == Side::Left) {
            left = std::max(left, v);
            hasLeft = true;
        } else if (side == Side::Right) {
            right = std::max(right, v);
            hasRight = true;
        }
    }
    // `loudest` matters only here; once a sided channel exists, a louder centre is ignored. With
    // one side present, the other copies it.
    if (!hasLeft && !hasRight)
        left = right = loudest;
    else if (!hasLeft)
        left = right;
    else if (!hasRight)
        right = left;
    return std::uint32_t{LevelFromPulse(left)} | std::uint32_t{LevelFromPulse(right)} << 16;
}

pa_cvolume SinkVolumeFromWave(std::uint32_t waveVolume, const pa_channel_map& map)
{
    const pa_volume_t left = PulseFromLevel(static_cast<std::uint16_t>(waveVolume & 0xFFFF));
    const pa_volume_t right = PulseFromLevel(static_cast<std::uint16_t>(waveVolume >> 16));
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    // At least one channel even for an empty map; that channel is unsided and gets the louder
    // level.
    volume.channels = static_cast<std::uint8_t>(std::clamp<unsigned>(map.channels, 1, PA_CHANNELS_MAX));
    for (unsigned i = 0; i < volume.channels; ++i) {
        const Side side = i < map.channels ? SideOf(map.map[i]) : Side::None;
        volume.values[i] = side == Side::Left ? left : side == Side::Right ? right : std::max(left, right);
    }
    return volume;
}

}  // namespace rorizu
