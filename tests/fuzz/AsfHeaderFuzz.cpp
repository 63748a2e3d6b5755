// libFuzzer target for the ASF header reader, which reads every WMA and WMV the player opens on a
// streaming thread: any bytes must read without crashing and in bounded time, and what it finds
// must hold together. A length is never longer than the file's bytes last at the slowest rate
// believed; a repair names the play duration's place in the header, raises it, agrees with the
// length, and once written into the bytes leaves nothing more to repair and the length as it was.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/AsfDuration.h"

namespace {

void Require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// The header object's GUID, as it lies in the file.
constexpr std::array<uint8_t, 16> kHeaderObject{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
// The reader takes no rate below this (bits/s), and allows a quarter more than the bytes hold.
constexpr uint64_t kSlowestRate = 1000;
constexpr uint64_t kUnitsPerMs = 10'000;

uint64_t LittleEndian(const std::vector<uint8_t>& bytes, uint64_t at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

// The bytes as a file of their own, without touching the disk; closed with the object.
class MemoryFile {
public:
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : fd_(memfd_create("asf-header-fuzz", 0))
    {
        Require(fd_ >= 0);
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(fd_, bytes.data() + written, bytes.size() - written);
            Require(n > 0);
            written += static_cast<size_t>(n);
        }
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::optional<int64_t> length;
    std::optional<rorizu::AsfPlayDurationRepair> repair;
    {
        const MemoryFile file(bytes);
        length = rorizu::AsfPacketsMilliseconds(file.Path());
        repair = rorizu::RepairForPlayDuration(file.Path());
    }

    const bool asf = size >= kHeaderObject.size() && std::memcmp(data, kHeaderObject.data(), kHeaderObject.size()) == 0;
    if (!asf) {
        Require(!length && !repair);
        return 0;
    }
    if (length) {
        Require(*length > 0);
        Require(static_cast<uint64_t>(*length) <= size * 8 * 1000 / kSlowestRate * 5 / 4);
    }
    if (!repair) return 0;

    // The play duration, the send duration, then the preroll in ms: all inside the bytes.
    Require(repair->offset >= 30 && repair->offset <= size && size - repair->offset >= 24);
    const uint64_t playDuration = LittleEndian(bytes, repair->offset);
    const uint64_t preroll = LittleEndian(bytes, repair->offset + 16);
    Require(playDuration <= preroll * kUnitsPerMs);
    Require(repair->value > playDuration);
    Require(repair->value % kUnitsPerMs == 0);
    Require(length && static_cast<uint64_t>(*length) == repair->value / kUnitsPerMs - preroll);

    // The bytes the demuxer is handed: their play duration is believed.
    std::vector<uint8_t> repaired = bytes;
    for (int i = 0; i < 8; ++i) repaired[repair->offset + i] = static_cast<uint8_t>(repair->value >> (8 * i));
    const MemoryFile file(repaired);
    Require(!rorizu::RepairForPlayDuration(file.Path()));
    Require(rorizu::AsfPacketsMilliseconds(file.Path()) == length);
    return 0;
}
