#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace rorizu {

// MP3 (or MP2) inside a RIFF WAVE file, as old Windows tools and ffmpeg write it
// (WAVE_FORMAT_MPEGLAYER3, WAVE_FORMAT_MPEG). When the data chunk holds an odd number of bytes, RIFF
// pads it with one more, and GStreamer's WAVE parser, looking for a chunk after the data where only
// that byte is left, meets the end of the file and ends the stream before its first byte
// ("GStreamer encountered a general stream error"). Given the pad byte as data, it plays: the MP3
// parser takes the byte after the last frame for the junk it is.
struct WaveDataSizeRepair {
    std::uint64_t offset = 0;  // of the data chunk's 32-bit size, from the file's start
    std::uint32_t value = 0;   // the size to give it: the pad byte taken in
};

// The repair such a file needs (its data chunk the last, of an odd size); empty for every other file. `path` is raw
// file-system bytes.
std::optional<WaveDataSizeRepair> RepairForWaveDataSize(const std::string& path);

}  // namespace rorizu
