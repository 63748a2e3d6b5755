#include "platform/Mp3Duration.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace rorizu {

namespace {

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };

struct FrameHeader {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 0;
    int sampleRate = 0;
    std::size_t bytes = 0;
    int samples = 0;
    bool mono = false;
    bool crc = false;

    // Frames of one stream share these; a header that differs is junk that looks like a frame.
    bool SameStream(const FrameHeader& other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

// Kilobits per second by bit-rate index 1..14.
constexpr std::array<std::array<int, 14>, 5> kBitRates{{
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
}};

std::optional<FrameHeader> ParseHeader(std::span<const std::uint8_t> data, std::size_t at)
{
    if (at + 4 > data.size()) return std::nullopt;
    const std::uint8_t* p = data.data() + at;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitRateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Reserved values; free-format streams (index 0) have no length in their header.
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3 ||
        (p[3] & 3) == 2) {
        return std::nullopt;
    }

    FrameHeader h;
    h.version = versionBits == 3 ? MpegVersion::Mpeg1 : versionBits == 2 ? MpegVersion::Mpeg2 : MpegVersion::Mpeg25;
    h.layer = 4 - layerBits;
    h.crc = (p[1] & 1) == 0;
    h.mono = (p[3] >> 6) == 3;
    constexpr std::array<int, 3> kMpeg1Rates{44100, 48000, 32000};
    const int divisor = h.version == MpegVersion::Mpeg1 ? 1 : h.version == MpegVersion::Mpeg2 ? 2 : 4;
    h.sampleRate = kMpeg1Rates[rateIndex] / divisor;

    const bool mpeg1 = h.version == MpegVersion::Mpeg1;
    const int table = mpeg1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    const long bitRate = kBitRates[table][bitRateIndex - 1] * 1000L;
    const long padding = (p[2] >> 1) & 1;
    if (h.layer == 1) {
        h.bytes = static_cast<std::size_t>((12 * bitRate / h.sampleRate + padding) * 4);
        h.samples = 384;
    } else if (h.layer == 2 || mpeg1) {
        h.bytes = static_cast<std::size_t>(144 * bitRate / h.sampleRate + padding);
        h.samples = 1152;
    } else {
        h.bytes = static_cast<std::size_t>(72 * bitRate / h.sampleRate + padding);
        h.samples = 576;
    }
    return h;
}

// A header counts only when the frame after it is one of the same stream (or the data ends exactly
// with it): a lone sync pattern inside random bytes or a tag is not a frame.
bool ChainsAt(std::span<const std::uint8_t> data, std::size_t at, int frames, const FrameHeader* stream)
{
    std::optional<FrameHeader> first;
    for (int i = 0; i < frames; ++i) {
        auto h = ParseHeader(data, at);
        if (!h || at + h->bytes > data.size()) return false;
        if (!first) first = h;
        if (!h->SameStream(stream ? *stream : *first)) return false;
        at += h->bytes;
        if (at == data.size()) return true;
    }
    return true;
}

std::optional<std::size_t> FindFrame(std::span<const std::uint8_t> data, std::size_t from, std::size_t limit,
                                     int frames, const FrameHeader* stream)
{
    for (std::size_t at = from; at + 4 <= data.size() && at < limit; ++at) {
        if (data[at] == 0xFF && ChainsAt(data, at, frames, stream)) return at;
    }
    return std::nullopt;
}

std::size_t SkipId3v2Tags(std::span<const std::uint8_t> data)
{
    std::size_t at = 0;
    while (at + 10 <= data.size() && std::memcmp(data.data() + at, "ID3", 3) == 0) {
        const std::uint8_t* p = data.data() + at;
        // The size is "synchsafe": four 7-bit groups.
        const std::size_t size = (std::size_t(p[6] & 0x7F) << 21) | (std::size_t(p[7] & 0x7F) << 14) |
                                 (std::size_t(p[8] & 0x7F) << 7) | std::size_t(p[9] & 0x7F);
        const bool footer = (p[5] & 0x10) != 0;
        at += 10 + size + (footer ? 10 : 0);
    }
    return at;
}

// A Xing/Info (LAME and others) or VBRI (Fraunhofer) frame describes the stream and carries no sound.
bool IsHeaderFrame(std::span<const std::uint8_t> data, std::size_t at, const FrameHeader& h)
{
    if (h.layer != 3) return false;
    const bool mpeg1 = h.version == MpegVersion::Mpeg1;
    const std::size_t sideInfo = mpeg1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const std::size_t xing = at + 4 + (h.crc ? 2 : 0) + sideInfo;
    const std::size_t vbri = at + 4 + 32;
    auto tagAt = [&](std::size_t offset, const char* tag) {
        return offset + 4 <= at + h.bytes && offset + 4 <= data.size() &&
               std::memcmp(data.data() + offset, tag, 4) == 0;
    };
    return tagAt(xing, "Xing") || tagAt(xing, "Info") || tagAt(vbri, "VBRI");
}

// The first frame must appear near the start; further in, a file is something else.
constexpr std::size_t kStartWindow = 1 << 20;
constexpr int kFramesToStart = 3;
constexpr int kFramesToResync = 2;

}  // namespace

std::int32_t Mp3Frames::Milliseconds() const
{
    return sampleRate > 0 ? static_cast<std::int32_t>(samples * 1000 / sampleRate) : 0;
}

std::optional<Mp3Frames> ScanMp3Frames(std::span<const std::uint8_t> data)
{
    const std::size_t tagsEnd = SkipId3v2Tags(data);
    auto first = FindFrame(data, tagsEnd, tagsEnd + kStartWindow, kFramesToStart, nullptr);
    if (!first) return std::nullopt;

    const FrameHeader stream = *ParseHeader(data, *first);
    Mp3Frames result;
    result.sampleRate = stream.sampleRate;
    std::size_t at = *first;
    if (IsHeaderFrame(data, at, stream)) at += stream.bytes;

    while (at + 4 <= data.size()) {
        auto h = ParseHeader(data, at);
        if (h && h->SameStream(stream)) {
            if (at + h->bytes > data.size()) break;  // cut off: a decoder drops it too
            ++result.frames;
            result.samples += h->samples;
            at += h->bytes;
            continue;
        }
        auto next = FindFrame(data, at + 1, data.size(), kFramesToResync, &stream);
        if (!next) break;  // a trailing tag, or junk to the end
        at = *next;
    }
    if (result.frames == 0) return std::nullopt;
    return result;
}

namespace {

// A read-only mapping of a whole file, released with the object.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) {
                data_ = static_cast<const std::uint8_t*>(mapped);
                size_ = static_cast<std::size_t>(info.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
    bool IsMapped() const { return data_ != nullptr; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

std::optional<Mp3Frames> ScanMp3File(const std::string& path)
{
    MappedFile file(path);
    if (!file.IsMapped()) return std::nullopt;
    return ScanMp3Frames(file.Bytes());
}

}  // namespace rorizu
