/*
 * Counts the frames and samples of a raw AAC stream by hopping from header to header, each header
 * giving the distance to the next. Both public scans wrap their bytes in a ByteSource and share
 * ScanFrames, which skips leading tags, searches for the first offset where frames chain, then
 * counts from there. ParseHeader decides what a frame is for the search and the count alike, so a
 * change to it moves both. Milliseconds turns the sample total into time afterwards.
 */
#include "platform/AdtsDuration.h"

#include <array>
#include <cstring>

#include "platform/ByteSource.h"

namespace rorizu {

namespace {

struct AdtsHeader {
    int sampleRate = 0;
    int channels = 0;
    std::size_t bytes = 0;  // the whole frame, its header among them
    int samples = 0;

    // Frame length and sample count are left out because they may differ from frame to frame
    // within one stream.
    bool SameStream(const AdtsHeader& other) const
    {
        return sampleRate == other.sampleRate && channels == other.channels;
    }
};

// By sampling-frequency index 0..12; 13 and 14 are reserved, 15 is an explicit rate ADTS cannot carry.
constexpr std::array<int, 13> kRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
constexpr std::size_t kHeaderBytes = 7;
constexpr int kFramesToStart = 3;
// The first frame must appear near the start (after any tags); further in, a file is something else.
constexpr std::uint64_t kStartWindow = 64 * 1024;
constexpr std::uint64_t kCountedBytes = 16 << 20;
constexpr std::size_t kBlock = 256 * 1024;
static_assert(kBlock <= ByteSource::kMaxWant);

std::optional<AdtsHeader> ParseHeader(ByteSource& source, std::uint64_t at)
{
    const auto p = source.From(at, kHeaderBytes);
    if (p.size() < kHeaderBytes) return std::nullopt;
    // Sync word, then layer 00; the MPEG-2/MPEG-4 bit may be either.
    if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) return std::nullopt;
    const int rateIndex = (p[2] >> 2) & 0x0F;
    if (rateIndex >= static_cast<int>(kRates.size())) return std::nullopt;
    AdtsHeader h;
    h.sampleRate = kRates[static_cast<std::size_t>(rateIndex)];
    h.channels = ((p[2] & 1) << 2) | (p[3] >> 6);
    // The length is 13 bits over three bytes: low bits 0 in p[3], 0x2E in p[4] and 0x7F in p[5]
    // give 0 + 368 + 3 = 371 bytes.
    h.bytes = (static_cast<std::size_t>(p[3] & 3) << 11) | (static_cast<std::size_t>(p[4]) << 3) |
              static_cast<std::size_t>(p[5] >> 5);
    const bool crc = (p[1] & 1) == 0;
    // A length of at least 7, or 9 with the CRC, also means that adding it moves the callers
    // forward, so their loops cannot stick at one offset.
    if (h.bytes < kHeaderBytes + (crc ? 2 : 0)) return std::nullopt;
    h.samples = 1024 * ((p[6] & 3) + 1);
    return h;
}

bool Complete(ByteSource& source, std::uint64_t at, const AdtsHeader& h)
{
    return source.From(at, h.bytes).size() >= h.bytes;
}

bool ChainsAt(ByteSource& source, std::uint64_t at)
{
    std::optional<AdtsHeader> first;
    for (int i = 0; i < kFramesToStart; ++i) {
        auto h = ParseHeader(source, at);
        if (!h || !Complete(source, at, *h)) return false;
        if (!first) first = h;
        if (!h->SameStream(*first)) return false;
        at += h->bytes;
        // Input ending exactly on a frame boundary passes with one or two frames, so a very short
        // file still counts.
        if (source.From(at, 1).empty()) return true;
    }
    return true;
}

std::uint64_t SkipId3v2Tags(ByteSource& source, std::uint64_t at)
{
    for (int tags = 0; tags < 16; ++tags) {
        const auto p = source.From(at, 10);
        if (p.size() < 10 || std::memcmp(p.data(), "ID3", 3) != 0) break;
        ByteReader tag(p);
        tag.Skip(5);
        const bool footer = (tag.BigEndian(1) & 0x10) != 0;
        std::uint64_t size = 0;
        // Seven bits per byte: 00 00 02 01 gives 2 * 128 + 1 = 257, so without a footer the scan
        // moves on 267 bytes.
        for (int i = 0; i < 4; ++i) size = (size << 7) | (tag.BigEndian(1) & 0x7F);
        at += 10 + size + (footer ? 10 : 0);
    }
    return at;
}

std::optional<AdtsFrames> ScanFrames(ByteSource& source)
{
    const std::uint64_t tagsEnd = SkipId3v2Tags(source, 0);
    std::optional<std::uint64_t> first;
    for (std::uint64_t at = tagsEnd; at < tagsEnd + kStartWindow; ++at) {
        const auto p = source.From(at, 1);
        if (p.empty()) break;
        if (p[0] == 0xFF && ChainsAt(source, at)) {
            first = at;
            break;
        }
    }
    if (!first) return std::nullopt;

    const AdtsHeader stream = *ParseHeader(source, *first);
    AdtsFrames result;
    result.sampleRate = stream.sampleRate;
    std::uint64_t at = *first;
    for (;;) {
        if (at - *first > kCountedBytes) {
            const std::uint64_t size = source.Size();
            if (size > at) {
                // Scaled by bytes: with about 16 MiB counted and 48 MiB left, scale is 3 and the
                // totals grow to four times the count.
                const double scale = static_cast<double>(size - at) / static_cast<double>(at - *first);
                result.frames += static_cast<std::int64_t>(static_cast<double>(result.frames) * scale);
                result.samples += static_cast<std::int64_t>(static_cast<double>(result.samples) * scale);
                result.estimated = true;
            }
            break;
        }
        auto h = ParseHeader(source, at);
        if (!h || !h->SameStream(stream) || !Complete(source, at, *h)) break;
        ++result.frames;
        result.samples += h->samples;
        at += h->bytes;
    }
    return result;
}

}  // namespace

std::int32_t AdtsFrames::Milliseconds() const
{
    // Multiplying before dividing keeps the fraction of a second: 1024 samples at 44100 Hz give 23
    // ms.
    return sampleRate > 0 ? static_cast<std::int32_t>(samples * 1000 / sampleRate) : 0;
}

std::optional<AdtsFrames> ScanAdtsFrames(std::span<const std::uint8_t> data)
{
    ByteSource source(data);
    return ScanFrames(source);
}

std::optional<AdtsFrames> ScanAdtsFile(const std::string& path)
{
    ByteSource file = ByteSource::OfFile(path, kBlock);
    if (!file.IsOpen()) return std::nullopt;
    return ScanFrames(file);
}

}  // namespace rorizu
