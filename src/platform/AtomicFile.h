#pragma once
#include <string>
#include <string_view>
#include <system_error>

namespace rorizu {

// Makes `bytes` the whole content of the file `fileName` names, so that a crash or a failure
// half-way leaves the old content whole: the bytes go to a temporary file beside it, are synced, and
// the temporary file is renamed over it (and the folder synced). Links are followed, also to a file
// not made yet. But the replacement does only what writing the file itself may: the right to write
// it is asked first, and where the replacement could not be what the file is (its owner and group,
// its other names) or no temporary file can be made beside it, the file is written in place, its
// room taken first. A device or a pipe is written into, never replaced.
//
// Returns no error when the bytes are in place, else the system's reason (generic category: the
// errno of the step that failed); nothing is left behind but the old file then.
std::error_code WriteFileAtomically(const std::string& fileName, std::string_view bytes);

}  // namespace rorizu
