#include "playlist/PlaylistFile.h"

#include "platform/UniqueFd.h"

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
#include <random>
#include <system_error>
#include <utility>

namespace rorizu {
namespace {

constexpr std::string_view kExtension = ".pls";

std::string Reason(int err)
{
    return std::generic_category().message(err);
}

[[noreturn]] void ThrowCreateError(const std::string& fileName, int err)
{
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason(err));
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

// The temporary file is removed unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    void Set(std::string path) { path_ = std::move(path); }
    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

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

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// The name a chain of symbolic links ends at, which need not exist yet: the list is saved there
// and every link goes on naming it. A relative link is read from its own folder. 0, or the reason
// the chain cannot be followed.
int FollowLinks(const std::string& fileName, std::string& target)
{
    target = fileName;
    // As many as the kernel follows before it gives up with ELOOP.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(info.st_mode)) {
            return 0;
        }
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 0) + 64, '\0');
        for (;;) {
            const ssize_t got = ::readlink(target.c_str(), link.data(), link.size());
            if (got < 0) {
                return errno;
            }
            if (static_cast<size_t>(got) < link.size()) {
                link.resize(static_cast<size_t>(got));
                break;
            }
            link.resize(link.size() * 2);
        }
        if (link.empty()) {
            return ENOENT;
        }
        if (link[0] != '/') {
            const size_t slash = target.rfind('/');
            link.insert(0, slash == std::string::npos ? std::string() : target.substr(0, slash + 1));
        }
        target = std::move(link);
    }
    return ELOOP;
}

// Writes the list into the file itself, as a program that writes a file directly does: the file
// keeps its owner, group, mode and every other name it has. Its room is taken first, so that a full
// disk fails before anything of the old list is overwritten where the file system can tell.
void WriteInPlace(UniqueFd& file, const std::string& fileName, std::string_view text)
{
    if (!text.empty() && ::fallocate(file.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        ThrowCreateError(fileName, errno);
    }
    off_t offset = 0;
    while (static_cast<size_t>(offset) < text.size()) {
        const ssize_t written =
            ::pwrite(file.Get(), text.data() + offset, text.size() - static_cast<size_t>(offset), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowCreateError(fileName, errno);
        }
        offset += written;
    }
    if (::ftruncate(file.Get(), static_cast<off_t>(text.size())) != 0 || ::fsync(file.Get()) != 0) {
        ThrowCreateError(fileName, errno);
    }
    if (const int err = file.Close(); err != 0) {
        ThrowCreateError(fileName, err);
    }
}

// Created by hand rather than with mkstemp so a new playlist gets the umask's (and the folder's
// default ACL's) permissions, like any file an editor creates.
int CreateTemporaryNextTo(const std::string& target, mode_t mode, TemporaryFile& temporary)
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A name near NAME_MAX leaves no room for the suffix; a short fixed prefix then keeps the
    // real reason (if any) from being hidden behind "File name too long".
    const std::string prefix = base.size() + 10 > NAME_MAX ? folder + ".pls." : folder + "." + base + ".";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    int lastError = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix;
        for (int i = 0; i < 8; ++i) {
            candidate += kAlphabet[pick(random)];
        }
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            temporary.Set(std::move(candidate));
            return fd;
        }
        lastError = errno;
        if (lastError != EEXIST && lastError != EINTR) {
            break;
        }
    }
    errno = lastError;
    return -1;
}

}  // namespace

std::vector<std::string> ParsePlaylistText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> entries;
    // The next CR and the next LF, each looked for once and kept until the scan has passed it; a
    // line ends at whichever comes first. (Testing every byte against both, as find_first_of does,
    // took half a second for a line of 50 MB.)
    size_t nextCr = bytes.find('\r');
    size_t nextLf = bytes.find('\n');
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (nextCr != std::string_view::npos && nextCr < pos) {
            nextCr = bytes.find('\r', pos);
        }
        if (nextLf != std::string_view::npos && nextLf < pos) {
            nextLf = bytes.find('\n', pos);
        }
        const size_t end = std::min({nextCr, nextLf, bytes.size()});
        entries.emplace_back(bytes.substr(pos, end - pos));
        pos = end;
        if (pos < bytes.size() && bytes[pos] == '\r') {
            ++pos;
        }
        if (pos < bytes.size() && bytes[pos] == '\n') {
            ++pos;
        }
    }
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
    if (fileName.empty()) {
        ThrowCreateError(fileName, ENOENT);
    }
    if (fileName.back() == '/') {
        ThrowCreateError(fileName, EISDIR);
    }

    std::string target;
    if (const int err = FollowLinks(fileName, target); err != 0) {
        ThrowCreateError(fileName, err);
    }
    struct stat existing {};
    bool exists = false;
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            ThrowCreateError(fileName, EISDIR);
        }
        exists = true;
    } else if (errno != ENOENT) {
        ThrowCreateError(fileName, errno);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe holds no list to protect, and renaming over it would replace the
        // node itself (think /dev/null): write into it instead. Non-blocking, so a pipe with
        // no reader fails at once rather than hanging.
        UniqueFd node(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (node.Get() < 0) {
            ThrowCreateError(fileName, errno);
        }
        if (const int err = WriteAll(node.Get(), text); err != 0) {
            ThrowCreateError(fileName, err);
        }
        if (const int err = node.Close(); err != 0) {
            ThrowCreateError(fileName, err);
        }
        return;
    }

    // The new list replaces the old one through a temporary file and a rename, so that a failure
    // half-way leaves the old list whole. But a replacement may do only what writing the file
    // itself may: the right to write it is asked first (a rename needs only the folder's), and where
    // the replacement could not be what the file is (its owner and group, its other names) or no
    // temporary file can be made beside it, the file is written directly instead.
    UniqueFd inPlace;
    if (exists) {
        inPlace = UniqueFd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (inPlace.Get() < 0 || ::fstat(inPlace.Get(), &existing) != 0) {
            ThrowCreateError(fileName, errno);
        }
        if (existing.st_nlink > 1) {
            WriteInPlace(inPlace, fileName, text);
            return;
        }
    }

    TemporaryFile temporary;
    UniqueFd file(CreateTemporaryNextTo(target, exists ? 0600 : 0666, temporary));
    if (file.Get() < 0) {
        if (exists && (errno == EACCES || errno == EPERM)) {
            WriteInPlace(inPlace, fileName, text);
            return;
        }
        ThrowCreateError(fileName, errno);
    }
    if (exists) {
        // Only root may give a file away; anyone else's replacement would change hands.
        const bool sameHands = existing.st_uid == ::geteuid() && existing.st_gid == ::getegid();
        if (!sameHands && ::fchown(file.Get(), existing.st_uid, existing.st_gid) != 0) {
            // The temporary file is given up (and removed with its guard); how its close went is no matter.
            (void)file.Close();
            WriteInPlace(inPlace, fileName, text);
            return;
        }
        if (::fchmod(file.Get(), existing.st_mode & 07777) != 0) {
            ThrowCreateError(fileName, errno);
        }
    }
    if (const int err = WriteAll(file.Get(), text); err != 0) {
        ThrowCreateError(fileName, err);
    }
    if (::fsync(file.Get()) != 0) {
        ThrowCreateError(fileName, errno);
    }
    if (const int err = file.Close(); err != 0) {
        ThrowCreateError(fileName, err);
    }
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) {
        // A sticky folder keeps others from replacing a file they may still write.
        if (exists && (errno == EACCES || errno == EPERM)) {
            WriteInPlace(inPlace, fileName, text);
            return;
        }
        ThrowCreateError(fileName, errno);
    }
    temporary.Release();

    // The rename itself survives a crash only once the folder is on disk; the file is already
    // complete either way, so a failure here is not reported.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Get() >= 0) {
        ::fsync(folderFd.Get());
    }
}

std::string ExtractFileName(std::string_view path)
{
    size_t start = 0;
    const auto isAsciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
        start = 2;
    }
    if (path.empty()) {
        return {};
    }
    // Each separator looked for from the end on its own, which is many times faster than testing
    // every byte against both on a path of megabytes.
    const auto last = [path](char separator) -> const char* {
        return static_cast<const char*>(::memrchr(path.data(), separator, path.size()));
    };
    const char* separator = std::max(last('/'), last('\\'), std::less<const char*>());
    if (separator && static_cast<size_t>(separator - path.data()) >= start) {
        start = static_cast<size_t>(separator - path.data()) + 1;
    }
    return std::string(path.substr(start, kShownNameBytes));
}

}  // namespace rorizu
