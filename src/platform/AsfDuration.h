#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace rorizu {

// The length of an ASF file (WMA, WMV) as its data packets hold it: the latest presentation time
// in its last packets, less the preroll. For a header whose play duration cannot be believed (none,
// or less than its preroll). A time longer than the packets' bytes last at the slowest bit rate
// the header states is taken for damage and passed over. Reads the header and a few packets at the
// end, nothing else. Empty when the file is not ASF with packets of one size, or no packet can be
// read. `path` is raw file-system bytes.
std::optional<std::int64_t> AsfPacketsMilliseconds(const std::string& path);

// Eight bytes to put in place of the header's play duration, little-endian, as the file is read.
struct AsfPlayDurationRepair {
    std::uint64_t offset = 0;  // of the field, from the file's start
    std::uint64_t value = 0;   // the play duration, in 100 ns units, preroll included
};

// For a header whose play duration is no longer than its preroll (0 among others): the play
// duration its packets hold. A demuxer takes such a header for a stream of no length that cannot
// be sought; given this one, it finds the length and seeks as in any file. Empty for every other
// file (not ASF, a play duration to believe, a broadcast, packets that say nothing).
std::optional<AsfPlayDurationRepair> RepairForPlayDuration(const std::string& path);

}  // namespace rorizu
