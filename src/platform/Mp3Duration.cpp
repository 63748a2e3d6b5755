#include "platform/Mp3Duration.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/ByteSource.h"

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

// The first frame must appear near the start; further in, a file is something else.
constexpr std::uint64_t kStartWindow = 1 << 20;
// A run this long without a frame ends the stream, whatever follows: in a real file the frames
// follow each other with at most a few bytes of junk between, and what is left of a damaged or
// sparse file (holes read as zeros) is not worth walking to its end.
constexpr std::uint64_t kResyncWindow = 1 << 20;
// Frames are counted one by one over this much of the stream (some 8 minutes at 256 kbit/s); the
// rest is estimated from the rate found so far, so that a huge file costs no more than this.
constexpr std::uint64_t kCountedBytes = 16 << 20;
constexpr int kFramesToStart = 3;
constexpr int kFramesToResync = 2;
// What all the bounds above can make the scan read of a file, with room to spare.
constexpr std::uint64_t kReadBound = kCountedBytes + kStartWindow + 4 * kResyncWindow;
// A file is read front to back in blocks of this.
constexpr std::size_t kBlock = 256 * 1024;
static_assert(kBlock <= ByteSource::kMaxWant);

// True once the scan has read as much of a file as it may.
bool Spent(const ByteSource& source)
{
    return source.BytesRead() > kReadBound;
}

// Reads the first frame header at `p` (four bytes).
std::optional<FrameHeader> ParseHeader(const std::uint8_t* p)
{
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

std::optional<FrameHeader> ParseHeader(ByteSource& source, std::uint64_t at)
{
    const auto bytes = source.From(at, 4);
    if (bytes.size() < 4) return std::nullopt;
    return ParseHeader(bytes.data());
}

// True when the whole frame is there.
bool Complete(ByteSource& source, std::uint64_t at, const FrameHeader& h)
{
    return source.From(at, h.bytes).size() >= h.bytes;
}

// A header counts only when the frame after it is one of the same stream (or the data ends exactly
// with it): a lone sync pattern inside random bytes or a tag is not a frame.
bool ChainsAt(ByteSource& source, std::uint64_t at, int frames, const FrameHeader* stream)
{
    std::optional<FrameHeader> first;
    for (int i = 0; i < frames; ++i) {
        auto h = ParseHeader(source, at);
        if (!h || !Complete(source, at, *h)) return false;
        if (!first) first = h;
        if (!h->SameStream(stream ? *stream : *first)) return false;
        at += h->bytes;
        if (source.From(at, 1).empty()) return true;
    }
    return true;
}

std::optional<std::uint64_t> FindFrame(ByteSource& source, std::uint64_t from, std::uint64_t limit, int frames,
                                       const FrameHeader* stream)
{
    constexpr std::size_t kStep = 4096;
    std::uint64_t at = from;
    while (at < limit && !Spent(source)) {
        const auto chunk = source.From(at, kStep);
        if (chunk.size() < 4) return std::nullopt;
        // Every place here has a whole header's four bytes in the chunk.
        const auto places = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size() - 3, limit - at));
        const void* hit = std::memchr(chunk.data(), 0xFF, places);
        if (!hit) {
            at += places;
            continue;
        }
        at += static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - chunk.data());
        if (ChainsAt(source, at, frames, stream)) return at;
        ++at;
    }
    return std::nullopt;
}

bool Id3v2At(ByteSource& source, std::uint64_t at)
{
    const auto p = source.From(at, 10);
    return p.size() >= 10 && std::memcmp(p.data(), "ID3", 3) == 0;
}

std::uint64_t SkipId3v2Tags(ByteSource& source, std::uint64_t at)
{
    while (Id3v2At(source, at) && !Spent(source)) {
        ByteReader tag(source.From(at, 10));
        tag.Skip(5);  // "ID3", the version
        const bool footer = (tag.BigEndian(1) & 0x10) != 0;
        // The size is "synchsafe": four 7-bit groups.
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i) size = (size << 7) | (tag.BigEndian(1) & 0x7F);
        at += 10 + size + (footer ? 10 : 0);
    }
    return at;
}

// A Xing/Info (LAME and others) or VBRI (Fraunhofer) frame describes the stream and carries no sound.
bool IsHeaderFrame(ByteSource& source, std::uint64_t at, const FrameHeader& h)
{
    if (h.layer != 3) return false;
    auto frame = source.From(at, h.bytes);
    frame = frame.first(std::min(frame.size(), h.bytes));
    const bool mpeg1 = h.version == MpegVersion::Mpeg1;
    const std::size_t sideInfo = mpeg1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const std::size_t xing = 4 + (h.crc ? 2 : 0) + sideInfo;
    const std::size_t vbri = 4 + 32;
    auto tagAt = [&](std::size_t offset, const char* tag) {
        return offset + 4 <= frame.size() && std::memcmp(frame.data() + offset, tag, 4) == 0;
    };
    return tagAt(xing, "Xing") || tagAt(xing, "Info") || tagAt(vbri, "VBRI");
}

// CRC-16 as the LAME tag's own checksum takes it (polynomial 0x8005, bits reflected, from 0).
std::uint16_t TagChecksum(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// The LAME-format tag after a Xing or Info header in the frame at `at`.
std::optional<Mp3EncoderGap> EncoderGapAt(ByteSource& source, std::uint64_t at, const FrameHeader& h)
{
    if (h.layer != 3) return std::nullopt;
    auto frame = source.From(at, h.bytes);
    frame = frame.first(std::min(frame.size(), h.bytes));
    const bool mpeg1 = h.version == MpegVersion::Mpeg1;
    const std::size_t sideInfo = mpeg1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const std::size_t xing = 4 + (h.crc ? 2 : 0) + sideInfo;
    ByteReader reader(frame, xing);
    constexpr std::uint8_t kXing[] = {'X', 'i', 'n', 'g'};
    constexpr std::uint8_t kInfo[] = {'I', 'n', 'f', 'o'};
    if (!reader.Is(kXing) && !reader.Is(kInfo)) return std::nullopt;
    reader.Skip(4);
    const std::uint64_t flags = reader.BigEndian(4);
    constexpr std::uint64_t kFrames = 1, kBytes = 2, kToc = 4, kQuality = 8;
    reader.Skip(((flags & kFrames) ? 4 : 0) + ((flags & kBytes) ? 4 : 0) + ((flags & kToc) ? 100 : 0) +
                ((flags & kQuality) ? 4 : 0));
    // The tag: the encoder's name (9 bytes), what it was asked for and gains (12), the delay and
    // the padding (12 bits each), ..., its checksum over the frame up to itself (at 34 of 36).
    const std::size_t tag = reader.At();
    if (!reader.Ok() || tag + 36 > frame.size()) return std::nullopt;
    constexpr std::uint8_t kLame[] = {'L', 'A', 'M', 'E'};
    const bool namedLame = ByteReader(frame, tag).Is(kLame);
    ByteReader sums(frame, tag + 34);
    if (!namedLame && TagChecksum(frame.first(tag + 34)) != sums.BigEndian(2)) return std::nullopt;
    ByteReader gap(frame, tag + 21);
    const std::uint64_t both = gap.BigEndian(3);
    Mp3EncoderGap result;
    result.nameOffset = at + tag;
    result.namedLame = namedLame;
    result.delay = static_cast<int>(both >> 12);
    result.padding = static_cast<int>(both & 0xFFF);
    return result;
}

std::optional<Mp3EncoderGap> EncoderGap(ByteSource& source)
{
    const std::uint64_t at = SkipId3v2Tags(source, 0);
    const auto h = ParseHeader(source, at);
    if (!h) return std::nullopt;
    return EncoderGapAt(source, at, *h);
}

// Zeros after the tags that their size does not count, as some taggers leave them.
constexpr std::uint64_t kPaddingWindow = 64 * 1024;

bool HeaderlessAtStart(ByteSource& source)
{
    std::uint64_t at = SkipId3v2Tags(source, 0);
    const auto after = source.Read(at, kPaddingWindow);
    at += static_cast<std::uint64_t>(std::find_if(after.begin(), after.end(), [](std::uint8_t b) { return b != 0; }) -
                                     after.begin());
    const auto h = ParseHeader(source, at);
    return h && ChainsAt(source, at, kFramesToStart, nullptr) && !IsHeaderFrame(source, at, *h);
}

std::optional<Mp3Frames> ScanFrames(ByteSource& source)
{
    const std::uint64_t tagsEnd = SkipId3v2Tags(source, 0);
    auto first = FindFrame(source, tagsEnd, tagsEnd + kStartWindow, kFramesToStart, nullptr);
    if (!first) return std::nullopt;

    const FrameHeader stream = *ParseHeader(source, *first);
    Mp3Frames result;
    result.sampleRate = stream.sampleRate;
    std::uint64_t at = *first;
    std::int64_t encoderAdded = 0;
    if (IsHeaderFrame(source, at, stream)) {
        if (const auto gap = EncoderGapAt(source, at, stream)) encoderAdded = gap->delay + gap->padding;
        at += stream.bytes;
    }
    const std::uint64_t soundStart = at;

    for (;;) {
        if (at - soundStart > kCountedBytes || Spent(source)) {
            // Beyond the bound the rest of the file is taken to hold frames at the rate of those
            // counted so far: exact for a constant bit rate, close for a variable one over this
            // much of it. A trailing tag counts as sound, a few milliseconds at most.
            const std::uint64_t size = source.Size();
            if (size > at && result.frames > 0) {
                const double scale = static_cast<double>(size - at) / static_cast<double>(at - soundStart);
                result.frames += static_cast<std::int64_t>(static_cast<double>(result.frames) * scale);
                result.samples += static_cast<std::int64_t>(static_cast<double>(result.samples) * scale);
                result.estimated = true;
            }
            break;
        }
        auto h = ParseHeader(source, at);
        if (h && h->SameStream(stream)) {
            if (!Complete(source, at, *h)) break;  // cut off: a decoder drops it too
            ++result.frames;
            result.samples += h->samples;
            at += h->bytes;
            continue;
        }
        // Files joined end to end keep each one's tag between their frames.
        if (Id3v2At(source, at)) {
            at = SkipId3v2Tags(source, at);
            continue;
        }
        auto next = FindFrame(source, at + 1, at + 1 + kResyncWindow, kFramesToResync, &stream);
        if (!next) break;  // a trailing tag, or junk to the end
        at = *next;
    }
    if (result.frames == 0) return std::nullopt;
    // As GStreamer's parser and decoder cut them: the decoder's own delay is left out at the start
    // and played at the end, so only the encoder's samples are gone.
    result.samples = std::max<std::int64_t>(0, result.samples - encoderAdded);
    return result;
}

}  // namespace

std::int32_t Mp3Frames::Milliseconds() const
{
    return sampleRate > 0 ? static_cast<std::int32_t>(samples * 1000 / sampleRate) : 0;
}

std::optional<Mp3Frames> ScanMp3Frames(std::span<const std::uint8_t> data)
{
    ByteSource source(data);
    return ScanFrames(source);
}

std::optional<Mp3Frames> ScanMp3File(const std::string& path)
{
    ByteSource file = ByteSource::OfFile(path, kBlock);
    if (!file.IsOpen()) return std::nullopt;
    return ScanFrames(file);
}

bool StartsWithHeaderlessMp3(const std::string& path)
{
    ByteSource file = ByteSource::OfFile(path);
    return file.IsOpen() && HeaderlessAtStart(file);
}

bool StartsWithHeaderlessMp3(std::span<const std::uint8_t> data)
{
    ByteSource source(data);
    return HeaderlessAtStart(source);
}

std::optional<Mp3EncoderGap> ReadMp3EncoderGap(const std::string& path)
{
    ByteSource file = ByteSource::OfFile(path);
    if (!file.IsOpen()) return std::nullopt;
    return EncoderGap(file);
}

std::optional<Mp3EncoderGap> ReadMp3EncoderGap(std::span<const std::uint8_t> data)
{
    ByteSource source(data);
    return EncoderGap(source);
}

}  // namespace rorizu
