#include "platform/AsfDuration.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/ByteSource.h"

namespace rorizu {

namespace {

using Guid = std::array<std::uint8_t, 16>;

// As they lie in the file (the first three fields little-endian).
constexpr Guid kHeaderObject{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kDataObject{0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFilePropertiesObject{0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                     0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamPropertiesObject{0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                       0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamBitratePropertiesObject{0xCE, 0x75, 0xF8, 0x7B, 0x8D, 0x46, 0xD1, 0x11,
                                              0x8D, 0x82, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2};
constexpr Guid kAudioMedia{0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                           0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

// What is read at most: the header's start (its file properties come first in every file seen),
// and this many packets from the end.
constexpr std::size_t kHeaderBytes = 256 * 1024;
constexpr std::uint64_t kLastPackets = 16;
constexpr std::uint32_t kMaxPacketBytes = 64 * 1024;
// The file properties' flag of a live broadcast, whose header has no play duration.
constexpr std::uint32_t kBroadcastFlag = 0x01;
// No stream of sound or pictures is sent slower than this (bits/s): what bounds the length where
// the header states no rate, or one that no stream has.
constexpr std::uint64_t kSlowestRate = 1000;

// A field whose width is given by two bits of a flags byte: none, 1, 2 or 4 bytes.
std::uint64_t Field(ByteReader& r, unsigned typeBits)
{
    return r.LittleEndian(std::array<std::size_t, 4>{0, 1, 2, 4}[typeBits & 3]);
}

// The latest presentation time (ms, preroll included) of the payloads in one data packet, 0 when
// it carries none that says. A time past `latestBelievable` is taken for damage and passed over.
std::uint64_t LatestPresentation(std::span<const std::uint8_t> packet, std::uint64_t latestBelievable)
{
    ByteReader r(packet);
    const auto first = r.LittleEndian(1);
    // Error correction data comes first when the top bit says so; the flags byte follows it.
    std::uint64_t lengthFlags = first;
    if (first & 0x80) {
        r.Skip(first & 0x0F);
        lengthFlags = r.LittleEndian(1);
    }
    const auto propertyFlags = r.LittleEndian(1);
    Field(r, static_cast<unsigned>(lengthFlags >> 5));  // packet length
    Field(r, static_cast<unsigned>(lengthFlags >> 1));  // sequence
    Field(r, static_cast<unsigned>(lengthFlags >> 3));  // padding length
    r.Skip(6);                                          // send time, duration
    const bool multiple = (lengthFlags & 1) != 0;
    std::uint64_t payloads = 1;
    unsigned payloadLengthType = 0;
    if (multiple) {
        const auto payloadFlags = r.LittleEndian(1);
        payloads = payloadFlags & 0x3F;
        payloadLengthType = static_cast<unsigned>(payloadFlags >> 6);
    }
    std::uint64_t latest = 0;
    for (std::uint64_t i = 0; i < payloads && r.Ok(); ++i) {
        r.Skip(1);                                            // stream number
        Field(r, static_cast<unsigned>(propertyFlags >> 4));  // media object number
        const auto offset = Field(r, static_cast<unsigned>(propertyFlags >> 2));
        const auto replicated = Field(r, static_cast<unsigned>(propertyFlags));
        const std::size_t replicatedAt = r.At();
        r.Skip(replicated);
        if (!r.Ok()) break;
        std::uint64_t time = 0;
        if (replicated >= 8) {
            // Media object size, then its presentation time.
            time = ByteReader(packet, replicatedAt + 4).LittleEndian(4);
        } else if (replicated == 1) {
            // A compressed payload keeps its presentation time where the offset would be.
            time = offset;
        }
        if (time <= latestBelievable) latest = std::max(latest, time);
        if (!multiple) break;
        r.Skip(Field(r, payloadLengthType));
    }
    return latest;
}

// Where an ASF file's header puts things, as far as the length needs it.
struct Layout {
    std::uint64_t playDurationAt = 0;  // in the file: the file properties' play duration
    std::uint64_t playDuration = 0;    // 100 ns units, preroll included
    std::uint64_t preroll = 0;         // ms
    std::uint32_t flags = 0;
    std::uint32_t packetSize = 0;
    std::uint64_t headerSize = 0;
    // The lowest bit rate the header states (bits/s): the file's maximum, a stream's average; 0
    // when it states none.
    std::uint64_t slowestRate = 0;

    void StatesRate(std::uint64_t bitsPerSecond)
    {
        if (bitsPerSecond > 0 && (slowestRate == 0 || bitsPerSecond < slowestRate)) slowestRate = bitsPerSecond;
    }
};

// Empty when the file is not ASF with packets of one size.
std::optional<Layout> ReadLayout(ByteSource& file, std::uint64_t fileSize)
{
    // Every file the player opens is asked: the first object's GUID alone, first.
    if (!ByteReader(file.Read(0, kHeaderObject.size())).Is(kHeaderObject)) return std::nullopt;
    const auto head = file.Read(0, static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kHeaderBytes)));
    ByteReader header(head);
    header.Skip(16);
    Layout layout;
    layout.headerSize = header.LittleEndian(8);
    const std::uint64_t objects = header.LittleEndian(4);
    header.Skip(2);

    // Every object the bytes read hold: the rates may come after the file properties.
    for (std::uint64_t i = 0; i < objects && header.Ok(); ++i) {
        const std::size_t objectAt = header.At();
        const bool properties = header.Is(kFilePropertiesObject);
        const bool stream = header.Is(kStreamPropertiesObject);
        const bool bitrates = header.Is(kStreamBitratePropertiesObject);
        header.Skip(16);
        const std::uint64_t objectSize = header.LittleEndian(8);
        if (objectSize < 24) break;
        if (properties && layout.packetSize == 0) {
            ByteReader p(head, objectAt + 64);
            layout.playDurationAt = objectAt + 64;
            layout.playDuration = p.LittleEndian(8);
            p.Skip(8);  // send duration
            layout.preroll = p.LittleEndian(8);
            layout.flags = static_cast<std::uint32_t>(p.LittleEndian(4));
            const auto minimum = p.LittleEndian(4);
            const auto maximum = p.LittleEndian(4);
            // Packets of one size are where they are counted to be; others would need walking.
            if (!p.Ok() || minimum != maximum || minimum < 32 || minimum > kMaxPacketBytes) return std::nullopt;
            layout.packetSize = static_cast<std::uint32_t>(minimum);
            layout.StatesRate(p.LittleEndian(4));  // the file's maximum bit rate
        } else if (stream) {
            // A sound's format (WAVEFORMATEX) states its average rate in bytes a second.
            ByteReader p(head, objectAt + 24);
            if (p.Is(kAudioMedia)) {
                p.Skip(78 - 24 + 8);
                layout.StatesRate(p.LittleEndian(4) * 8);
            }
        } else if (bitrates) {
            // Each stream's average bit rate, after its number.
            ByteReader p(head, objectAt + 24);
            const std::uint64_t records = p.LittleEndian(2);
            for (std::uint64_t r = 0; r < records && p.Ok(); ++r) {
                p.Skip(2);
                const std::uint64_t rate = p.LittleEndian(4);
                if (p.Ok()) layout.StatesRate(rate);
            }
        }
        header.Skip(objectSize - 24);
    }
    if (layout.packetSize == 0 || layout.headerSize >= fileSize) return std::nullopt;
    return layout;
}

// The latest presentation time (ms, preroll included) in the last packets; 0 when none says.
std::uint64_t LatestInLastPackets(ByteSource& file, std::uint64_t fileSize, const Layout& layout)
{
    const auto dataHead = file.Read(layout.headerSize, 50);
    ByteReader data(dataHead);
    if (!data.Is(kDataObject)) return 0;
    data.Skip(16);
    const std::uint64_t dataSize = data.LittleEndian(8);
    if (!data.Ok()) return 0;
    const std::uint64_t packetsAt = layout.headerSize + 50;
    // What the data object says it holds, or what the file holds, whichever is less.
    const std::uint64_t dataEnd =
        std::min(fileSize, dataSize >= 50 && dataSize <= fileSize ? layout.headerSize + dataSize : fileSize);
    if (dataEnd <= packetsAt) return 0;
    const std::uint64_t packets = (dataEnd - packetsAt) / layout.packetSize;

    // A damaged packet can say any time at all, days or weeks. None is believed that lies further
    // past the preroll than the packets' bytes last at the slowest rate the header states (a
    // quarter more, for a rate rounded or one that varies); the last packets that can be believed
    // then end within a packet or two of where the damaged one would, which keeps the length and
    // the seek bar right. A file whose data goes slower than every rate it states is not repaired:
    // it plays with no length, as it would without the repair.
    const std::uint64_t rate = std::max(layout.slowestRate, kSlowestRate);
    const std::uint64_t bytes = std::min(packets * layout.packetSize, UINT64_MAX / 10'000);
    const std::uint64_t heldMs = bytes * 8 * 1000 / rate * 5 / 4;
    const std::uint64_t latestBelievable = layout.preroll > UINT64_MAX - heldMs ? UINT64_MAX : layout.preroll + heldMs;

    std::uint64_t latest = 0;
    for (std::uint64_t i = packets; i > 0 && i + kLastPackets > packets; --i) {
        const auto packet = file.Read(packetsAt + (i - 1) * layout.packetSize, layout.packetSize);
        latest = std::max(latest, LatestPresentation(packet, latestBelievable));
    }
    return latest;
}

}  // namespace

std::optional<std::int64_t> AsfPacketsMilliseconds(const std::string& path)
{
    ByteSource file = ByteSource::OfFile(path);
    const std::uint64_t fileSize = file.Size();
    const auto layout = ReadLayout(file, fileSize);
    if (!layout) return std::nullopt;
    const std::uint64_t latest = LatestInLastPackets(file, fileSize, *layout);
    if (latest <= layout->preroll) return std::nullopt;
    return static_cast<std::int64_t>(latest - layout->preroll);
}

std::optional<AsfPlayDurationRepair> RepairForPlayDuration(const std::string& path)
{
    ByteSource file = ByteSource::OfFile(path);
    const std::uint64_t fileSize = file.Size();
    const auto layout = ReadLayout(file, fileSize);
    // A broadcast has no play duration by design, and no length to find.
    if (!layout || (layout->flags & kBroadcastFlag) != 0) return std::nullopt;
    constexpr std::uint64_t kUnitsPerMs = 10'000;
    if (layout->preroll > UINT64_MAX / kUnitsPerMs) return std::nullopt;
    // A play duration past the preroll is believed: a demuxer takes that much as the length.
    if (layout->playDuration > layout->preroll * kUnitsPerMs) return std::nullopt;
    const std::uint64_t latest = LatestInLastPackets(file, fileSize, *layout);
    if (latest <= layout->preroll || latest > UINT64_MAX / kUnitsPerMs) return std::nullopt;
    return AsfPlayDurationRepair{layout->playDurationAt, latest * kUnitsPerMs};
}

}  // namespace rorizu
