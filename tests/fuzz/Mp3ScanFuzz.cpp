// libFuzzer target for the MP3 length scan: any bytes must scan without crashing and in bounded
// time, what it finds must be a stream that could exist, and the file reader (blocks read with
// pread) must find exactly what the scan of the same bytes in memory finds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "platform/Mp3Duration.h"

namespace {

void Require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

bool IsMpegRate(int rate)
{
    switch (rate) {
    case 8000:
    case 11025:
    case 12000:
    case 16000:
    case 22050:
    case 24000:
    case 32000:
    case 44100:
    case 48000:
        return true;
    default:
        return false;
    }
}

// The same bytes as a file of their own, without touching the disk.
std::optional<rorizu::Mp3Frames> ScanAsFile(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("mp3-scan-fuzz", 0);
    Require(fd >= 0);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        Require(n > 0);
        written += static_cast<size_t>(n);
    }
    const std::optional<rorizu::Mp3Frames> found = rorizu::ScanMp3File("/proc/self/fd/" + std::to_string(fd));
    close(fd);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<rorizu::Mp3Frames> found = rorizu::ScanMp3Frames(std::span<const uint8_t>(data, size));
    if (found) {
        Require(found->frames > 0);
        Require(IsMpegRate(found->sampleRate));
        // Layer I frames hold 384 samples, the others 576 or 1152; an encoder's tag takes off at
        // most its delay and padding, 12 bits each, and never more than there is.
        Require(found->samples >= 0);
        Require(found->samples >= 384 * found->frames - 2 * 4095);
        Require(found->samples <= 1152 * found->frames);
        // No frame is shorter than 24 bytes (8 kbit/s MPEG-2 layer III at 24 kHz).
        Require(found->frames <= static_cast<int64_t>(size / 24));
        Require(found->Milliseconds() >= 0);
    }

    const std::optional<rorizu::Mp3Frames> fromFile = ScanAsFile(data, size);
    Require(found.has_value() == fromFile.has_value());
    if (found) {
        Require(fromFile->frames == found->frames);
        Require(fromFile->samples == found->samples);
        Require(fromFile->sampleRate == found->sampleRate);
    }
    return 0;
}
