#include "playlist/PlaylistFile.h"

#include "platform/AtomicFile.h"
#include "platform/UniqueFd.h"
#include "playlist/TextLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

namespace rorizu {
namespace {

constexpr std::string_view kExtension = ".pls";

std::string Reason(int err)
{
    return std::generic_category().message(err);
}

[[noreturn]] void ThrowOpenError(const std::string& fileName, const std::string& reason)
{
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
}

[[noreturn]] void ThrowOpenError(const std::string& fileName, int err)
{
    ThrowOpenError(fileName, Reason(err));
}

[[noreturn]] void ThrowNotRegular(const std::string& fileName, mode_t mode)
{
    if (S_ISDIR(mode)) {
        ThrowOpenError(fileName, EISDIR);
    }
    const char* kind = S_ISFIFO(mode)                   ? "a FIFO, not a regular file"
                       : S_ISSOCK(mode)                 ? "a socket, not a regular file"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device, not a regular file"
                                                        : "not a regular file";
    ThrowOpenError(fileName, std::string("It is ") + kind);
}

// Far above any real playlist: 64 MiB hold some 400 000 paths of 160 bytes (a list of 100 000
// entries is a few megabytes). What is larger is not read, so a wrong pick (a disk image, a
// video) cannot fill the memory.
constexpr off_t kMaxPlaylistBytes = off_t{64} << 20;

[[noreturn]] void ThrowTooLarge(const std::string& fileName)
{
    ThrowOpenError(fileName, "It is larger than 64 MiB, more than any playlist holds");
}

// The offending path as the error box can show it: a raw line break would split the message
// and a NUL would end it.
std::string Visible(std::string_view path)
{
    std::string shown;
    for (const char c : path) {
        switch (c) {
        case '\r':
            shown += "\\r";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\0':
            shown += "\\0";
            break;
        default:
            shown += c;
        }
    }
    return shown;
}

}  // namespace

std::vector<std::string> ParsePlaylistText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> entries;
    for (const std::string_view line : SplitLines(bytes)) entries.emplace_back(line);
    return entries;
}

std::string SerializePlaylist(const std::vector<std::string>& paths)
{
    size_t total = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // NUL ends the text on loading, so it would come back cut short as well.
        if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            throw EFCreateError("Cannot save playlist entry " + std::to_string(i + 1) + " \"" + Visible(path) +
                                "\": a path holding a line break cannot be written to a "
                                "playlist file");
        }
        total += path.size() + 2;
    }
    std::string text;
    text.reserve(total);
    for (const std::string& path : paths) {
        text += path;
        text += "\r\n";
    }
    return text;
}

std::string PlaylistFileNameFor(const std::string& chosen)
{
    if (chosen.ends_with(kExtension)) {
        return chosen;
    }
    return chosen + std::string(kExtension);
}

std::string ReadPlaylistBytes(const std::string& fileName)
{
    // Only a regular file holds a playlist: a FIFO would wait for its writer and a device may never
    // end (/dev/zero), so neither is read at all. Asked before the open, which has effects of its
    // own on some devices.
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) {
        ThrowOpenError(fileName, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowNotRegular(fileName, info.st_mode);
    }
    // Non-blocking all the same: the name may have been replaced by a FIFO since.
    UniqueFd file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        ThrowOpenError(fileName, errno);
    }
    if (::fstat(file.Get(), &info) != 0) {
        ThrowOpenError(fileName, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowNotRegular(fileName, info.st_mode);
    }
    if (info.st_size > kMaxPlaylistBytes) {
        ThrowTooLarge(fileName);
    }

    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowOpenError(fileName, errno);
        }
        if (got == 0) {
            break;
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(got) > static_cast<size_t>(kMaxPlaylistBytes)) {
            ThrowTooLarge(fileName);
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
}

std::vector<std::string> LoadPlaylistFile(const std::string& fileName)
{
    return ParsePlaylistText(ReadPlaylistBytes(fileName));
}

void SavePlaylistFile(const std::string& fileName, const std::vector<std::string>& paths)
{
    const std::string text = SerializePlaylist(paths);
    if (const std::error_code error = WriteFileAtomically(fileName, text)) {
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + error.message());
    }
}

}  // namespace rorizu
