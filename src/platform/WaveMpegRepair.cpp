#include "platform/WaveMpegRepair.h"

#include <array>
#include <cstring>

#include "platform/ByteSource.h"

namespace rorizu {

namespace {

constexpr std::uint64_t kFormatMpeg = 0x0050;
constexpr std::uint64_t kFormatMpegLayer3 = 0x0055;
// The chunks before the data are a few; a file that keeps them coming is no WAVE file.
constexpr int kMaxChunks = 64;

bool Is(std::span<const std::uint8_t> bytes, const char* tag)
{
    return bytes.size() >= 4 && std::memcmp(bytes.data(), tag, 4) == 0;
}

}  // namespace

std::optional<WaveDataSizeRepair> RepairForWaveDataSize(const std::string& path)
{
    ByteSource file = ByteSource::OfFile(path);
    if (!file.IsOpen()) return std::nullopt;
    const auto head = file.Read(0, 12);
    if (head.size() < 12 || !Is(head, "RIFF") || !Is(head.subspan(8), "WAVE")) return std::nullopt;
    std::uint64_t at = 12;
    std::uint64_t format = 0;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        const auto header = file.Read(at, 10);
        if (header.size() < 8) return std::nullopt;
        ByteReader reader(header, 4);
        const std::uint64_t size = reader.LittleEndian(4);
        if (Is(header, "fmt ")) {
            if (header.size() < 10) return std::nullopt;
            format = reader.LittleEndian(2);
        } else if (Is(header, "data")) {
            if ((format != kFormatMpeg && format != kFormatMpegLayer3) || size % 2 == 0) return std::nullopt;
            // Only the pad byte at the very end trips the parser; a chunk after it is found as ever.
            if (at + 8 + size + 1 < file.Size()) return std::nullopt;
            if (size >= UINT32_MAX) return std::nullopt;
            return WaveDataSizeRepair{at + 4, static_cast<std::uint32_t>(size + 1)};
        }
        at += 8 + size + size % 2;
    }
    return std::nullopt;
}

}  // namespace rorizu
