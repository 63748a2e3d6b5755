#pragma once
// Media and playlists a test writes for itself: short tones of any length, playlists as the player
// writes them.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestKit.h"

namespace rorizu::test {

// A 16-bit stereo PCM WAV file of a sine lasting `ms` milliseconds at 44.1 kHz, written byte by
// byte so that a test can make as many short tracks as it likes without an encoder.
inline std::vector<char> ToneWavBytes(int ms, double frequency)
{
    constexpr std::uint32_t rate = 44100;
    constexpr std::uint16_t channels = 2;
    constexpr std::uint16_t bytesPerFrame = channels * 2;
    const std::uint32_t frames =
        static_cast<std::uint32_t>(std::uint64_t{rate} * static_cast<std::uint32_t>(ms) / 1000);
    const std::uint32_t dataBytes = frames * bytesPerFrame;

    std::vector<char> out;
    out.reserve(44 + dataBytes);
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    auto tag = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * bytesPerFrame, 4);
    put(bytesPerFrame, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample =
            static_cast<std::int16_t>(std::lround(6000.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        for (int c = 0; c < channels; ++c) put(static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

inline std::string WriteToneWav(const TempDir& dir, const std::string& name, int ms, double frequency = 440)
{
    const std::string path = dir / name;
    WriteBytes(path, ToneWavBytes(ms, frequency));
    return path;
}

// A playlist file as the player writes it: one path a line, CR LF.
inline void WritePlaylistFile(const std::string& path, const std::vector<std::string>& entries)
{
    std::string text;
    for (const auto& entry : entries) text += entry + "\r\n";
    WriteBytes(path, {text.begin(), text.end()});
}

}  // namespace rorizu::test
