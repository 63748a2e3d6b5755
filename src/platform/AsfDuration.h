#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace rorizu {

// The length of an ASF file (WMA, WMV) as its data packets hold it: the latest presentation time
// in its last packets, less the preroll. For a header whose play duration cannot be believed (none,
// or less than its preroll). Reads the header and a few packets at the end, nothing else. Empty
// when the file is not ASF with packets of one size, or no packet can be read. `path` is raw
// file-system bytes.
std::optional<std::int64_t> AsfPacketsMilliseconds(const std::string& path);

}  // namespace rorizu
