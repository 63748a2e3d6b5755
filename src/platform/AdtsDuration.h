#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rorizu {

// What a pass over the frame headers of a raw AAC stream in ADTS framing finds (a `.aac` file as
// encoders write it: no container, so nothing in the file states its length, and the parser only
// guesses one from the bit rate once it has read a while).
struct AdtsFrames {
    std::int64_t frames = 0;
    std::int64_t samples = 0;
    int sampleRate = 0;
    // True when a part too long to count frame by frame was estimated from the rate of the part counted.
    bool estimated = false;

    // Whole milliseconds, the fraction dropped, as the device reports every time.
    std::int32_t Milliseconds() const;
};

// Walks the ADTS headers without decoding: skips ID3v2 tags in front, needs a few frames chained
// to begin (a sync pattern in other bytes is no stream), stops at the first thing that is no frame
// of the stream or a cut-off last frame. Beyond the first 16 MiB of frames the rest is estimated
// from their rate. Empty when the bytes are not ADTS.
std::optional<AdtsFrames> ScanAdtsFrames(std::span<const std::uint8_t> data);

// The same over a file's bytes (raw file-system bytes for `path`), read in blocks.
std::optional<AdtsFrames> ScanAdtsFile(const std::string& path);

}  // namespace rorizu
