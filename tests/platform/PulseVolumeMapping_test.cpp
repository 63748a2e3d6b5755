/*
 * Checks the conversion between 16-bit volume levels and PulseAudio's scale, where 65536 is full
 * volume, and then the packing of a sink's channels into one 32-bit word with left in the low half
 * and right in the high half. Tables of channel maps cover both directions, and what was written
 * is read back where the sink has room for both sides. No sound server is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/PulseVolumeMapping.h"

namespace rorizu {
namespace {

// A map text that does not parse is reported but does not stop the test.
pa_channel_map Map(const char* text)
{
    pa_channel_map map;
    EXPECT_NE(pa_channel_map_parse(&map, text), nullptr) << text;
    return map;
}

pa_cvolume Volumes(std::initializer_list<pa_volume_t> values)
{
    pa_cvolume v;
    pa_cvolume_init(&v);
    // The init call leaves the channel count at 0, so each value is appended and the count ends as
    // the length of the list.
    for (const pa_volume_t x : values) v.values[v.channels++] = x;
    return v;
}

TEST(PulseVolumeMapping, EveryLevelSurvivesTheTripThroughTheServerScale)
{
    // The counter is wider than a level because a 16-bit one would wrap from 0xFFFF to 0 and never
    // end the loop.
    for (std::uint32_t level = 0; level <= 0xFFFF; ++level) {
        const pa_volume_t pulse = PulseFromLevel(static_cast<std::uint16_t>(level));
        ASSERT_EQ(LevelFromPulse(pulse), level) << "pulse " << pulse;
        // Linear onto 0..PA_VOLUME_NORM.
        ASSERT_LE(std::abs(static_cast<double>(pulse) - level * 65536.0 / 65535.0), 0.5) << level;
    }
    EXPECT_EQ(PulseFromLevel(0), PA_VOLUME_MUTED);
    EXPECT_EQ(PulseFromLevel(0xFFFF), PA_VOLUME_NORM);
}

TEST(PulseVolumeMapping, ServerVolumesAboveNormalReadAsFull)
{
    for (const pa_volume_t v :
         {PA_VOLUME_NORM, PA_VOLUME_NORM + 1, PA_VOLUME_NORM * 3 / 2, PA_VOLUME_MAX, PA_VOLUME_INVALID})
        EXPECT_EQ(LevelFromPulse(v), 0xFFFF) << v;
    EXPECT_EQ(LevelFromPulse(PA_VOLUME_NORM - 1), 0xFFFE);  // 65534.00002
    // 65535 / 65536 rounds up to 1, so the faintest audible setting does not read as silence.
    EXPECT_EQ(LevelFromPulse(1), 1);
}

struct ReadCase {
    const char* map;
    pa_cvolume volume;
    std::uint32_t expected;
};

TEST(PulseVolumeMapping, SinkVolumeReadsAsLeftLowRightHigh)
{
    // Raw 32768 is 32767.5 as a level and rounds up, hence the 0x8000 halves below.
    constexpr pa_volume_t kHalf = PA_VOLUME_NORM / 2;  // level 32768
    // Channels without a side count only when the map has no sided ones; then the loudest fills
    // both halves. A map with one side copies that side to the other half.
    const ReadCase cases[] = {
        {"front-left,front-right", Volumes({PA_VOLUME_NORM, 0}), 0x0000FFFF},
        {"front-left,front-right", Volumes({0, PA_VOLUME_NORM}), 0xFFFF0000},
        {"front-left,front-right", Volumes({kHalf, kHalf}), 0x80008000},
        {"front-right,front-left", Volumes({PA_VOLUME_NORM, 0}), 0xFFFF0000},  // order follows the map
        {"mono", Volumes({kHalf}), 0x80008000},
        {"front-center,lfe", Volumes({kHalf, PA_VOLUME_NORM}), 0xFFFFFFFF},
        // 5.1: the louder channel of each side.
        {"front-left,front-right,rear-left,rear-right,front-center,lfe", Volumes({kHalf, 0, PA_VOLUME_NORM, 0, 0, 0}),
         0x0000FFFF},
        {"front-left,front-center", Volumes({kHalf, PA_VOLUME_NORM}), 0x80008000},  // one side only
        {"aux0,aux1", Volumes({0, kHalf}), 0x80008000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WaveVolumeFromSink(c.volume, Map(c.map)), c.expected) << c.map << " " << std::hex << c.expected;
    }
}

struct WriteCase {
    const char* map;
    std::uint32_t wave;
    // One value per channel, in the order of the map.
    pa_cvolume expected;
};

TEST(PulseVolumeMapping, WaveVolumeWritesEachSideAndTheLouderToUnsidedChannels)
{
    const pa_volume_t level1092 = PulseFromLevel(1092);
    // In the last case left is 0x444 and right is 0, so the centre and lfe channels take the
    // louder, 0x444.
    const WriteCase cases[] = {
        {"front-left,front-right", 0xFFFF0000, Volumes({0, PA_VOLUME_NORM})},
        {"front-left,front-right", 1092u * 0x10001u, Volumes({level1092, level1092})},
        {"front-right,front-left", 0x0000FFFF, Volumes({0, PA_VOLUME_NORM})},
        {"mono", 0x0000FFFF, Volumes({PA_VOLUME_NORM})},
        {"front-left,front-right,front-center,lfe", 0x00000444,
         Volumes({PulseFromLevel(0x444), 0, PulseFromLevel(0x444), PulseFromLevel(0x444)})},
    };
    for (const auto& c : cases) {
        const pa_cvolume got = SinkVolumeFromWave(c.wave, Map(c.map));
        EXPECT_TRUE(pa_cvolume_equal(&got, &c.expected)) << c.map << " " << std::hex << c.wave;
        // What we write reads back as itself wherever the sink can hold it.
        if (std::string(c.map) != "mono") {
            // Mono is left out because its single channel keeps just the louder side: 0x0000FFFF
            // would read back as 0xFFFFFFFF.
            EXPECT_EQ(WaveVolumeFromSink(got, Map(c.map)), c.wave) << c.map;
        }
    }
}

}  // namespace
}  // namespace rorizu
