#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rorizu {

// What the encoder added to the sound, as a LAME-format tag in the stream's Xing or Info frame
// says: LAME writes the tag, and so does ffmpeg's libmp3lame under its own name ("Lavc59.37"),
// which GStreamer's MP3 parser does not take it under (only "LAME" there).
struct Mp3EncoderGap {
    std::uint64_t nameOffset = 0;  // of the tag's encoder name, from the file's start
    bool namedLame = false;
    int delay = 0;    // samples the encoder put in front of the sound
    int padding = 0;  // samples it put after the sound, to fill the last frame
};

// What a pass over the frame headers of an MPEG audio file finds: the frames that carry sound
// (a Xing, Info or VBRI header frame does not) and the samples they decode to, less the encoder's
// delay and padding when the stream's tag gives them.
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

// True when the file is MPEG audio whose first frame (right after its ID3v2 tags, or the zeros
// padding them) is a frame of sound, no Xing, Info or VBRI header: nothing in it gives the length,
// which only counting the frames finds. Reads only the tags' headers and at most 64 KiB after; a file
// that starts as anything else (a RIFF, ASF, Ogg or ADTS header) is not taken. `path` is raw
// file-system bytes.
bool StartsWithHeaderlessMp3(const std::string& path);
bool StartsWithHeaderlessMp3(std::span<const std::uint8_t> data);

// The encoder's delay and padding of a stream whose first frame (right after its ID3v2 tags) is a
// Xing or Info frame with a LAME-format tag: LAME's, or any other encoder's whose tag's checksum
// holds. Reads only the tags' headers and that frame. `path` is raw file-system bytes.
std::optional<Mp3EncoderGap> ReadMp3EncoderGap(const std::string& path);
std::optional<Mp3EncoderGap> ReadMp3EncoderGap(std::span<const std::uint8_t> data);

}  // namespace rorizu
