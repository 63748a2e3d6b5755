#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rorizu {

// What a pass over the frame headers of an MPEG audio file finds: the frames that carry sound
// (a Xing, Info or VBRI header frame does not) and the samples they decode to.
struct Mp3Frames {
    std::int64_t frames = 0;
    std::int64_t samples = 0;
    int sampleRate = 0;
    // True when a part too long to count frame by frame was estimated from the rate of the part counted.
    bool estimated = false;

    // Whole milliseconds, the fraction dropped, as the device reports every time.
    std::int32_t Milliseconds() const;
};

// Walks the frame headers without decoding: skips ID3v2 tags in front, resynchronises over junk,
// stops at a trailing tag, a cut-off last frame or a long run without a frame. The work is bounded:
// beyond the first 16 MiB of frames the rest is estimated from their rate. Empty when the bytes
// are not MPEG audio.
std::optional<Mp3Frames> ScanMp3Frames(std::span<const std::uint8_t> data);

// The same over a file's bytes, read in blocks; a file cut short while it is read ends where the
// reads end. Empty also when the file cannot be read or is not a regular file. `path` is raw
// file-system bytes.
std::optional<Mp3Frames> ScanMp3File(const std::string& path);

}  // namespace rorizu
