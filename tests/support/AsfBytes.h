#pragma once
// Where things lie in the bytes of an ASF fixture (WMA, WMV), for the damaged copies tests make of
// them: the audio stream's format, the file's rate, the last data packet.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace rorizu::test {

inline std::uint64_t AsfNumber(const std::vector<char>& bytes, std::size_t at, int width)
{
    if (at + static_cast<std::size_t>(width) > bytes.size()) throw std::out_of_range("past the end of the ASF bytes");
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

inline void PutAsfNumber(std::vector<char>& bytes, std::size_t at, std::uint64_t value, int width)
{
    if (at + static_cast<std::size_t>(width) > bytes.size()) throw std::out_of_range("past the end of the ASF bytes");
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The header object with this GUID's first four bytes (as they lie in the file) for which `also`
// holds: its offset from the file's start.
template <typename Also>
std::size_t AsfObjectAt(const std::vector<char>& bytes, std::array<unsigned char, 4> guidStart, Also also)
{
    const std::size_t headerEnd = AsfNumber(bytes, 16, 8);
    for (std::size_t at = 30; at + 24 <= headerEnd;) {
        if (std::memcmp(bytes.data() + at, guidStart.data(), 4) == 0 && also(at)) return at;
        const std::uint64_t size = AsfNumber(bytes, at + 16, 8);
        if (size < 24) break;
        at += size;
    }
    throw std::runtime_error("no such ASF header object");
}

// The file properties object: the play duration lies 64 bytes in, the preroll 80, the maximum
// bit rate 100.
inline std::size_t AsfFilePropertiesAt(const std::vector<char>& bytes)
{
    return AsfObjectAt(bytes, {0xA1, 0xDC, 0xAB, 0x8C}, [](std::size_t) { return true; });
}

// Offsets into a WAVEFORMATEX.
enum AsfAudioField : std::size_t {
    kFormatTag = 0,
    kChannels = 2,
    kSampleRate = 4,
    kAverageBytesPerSecond = 8,
    kBlockAlign = 12,
};

// The audio stream's WAVEFORMATEX, in its stream properties object.
inline std::size_t AsfAudioFormatAt(const std::vector<char>& bytes)
{
    constexpr std::array<unsigned char, 16> kAudioMedia{0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                                        0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
    const std::size_t stream = AsfObjectAt(bytes, {0x91, 0x07, 0xDC, 0xB7}, [&](std::size_t at) {
        return std::memcmp(bytes.data() + at + 24, kAudioMedia.data(), kAudioMedia.size()) == 0;
    });
    return stream + 78;
}

// The last whole data packet (the fixtures' packets are all of one size).
inline std::size_t AsfLastPacketAt(const std::vector<char>& bytes)
{
    const std::size_t data = AsfNumber(bytes, 16, 8);
    const std::size_t packetSize = AsfNumber(bytes, AsfFilePropertiesAt(bytes) + 92, 4);
    const std::size_t end = std::min<std::size_t>(bytes.size(), data + AsfNumber(bytes, data + 16, 8));
    const std::size_t packets = (end - data - 50) / packetSize;
    if (packets == 0) throw std::runtime_error("no ASF data packet");
    return data + 50 + (packets - 1) * packetSize;
}

}  // namespace rorizu::test
