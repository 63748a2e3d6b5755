#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <utility>

#include "platform/UniqueFd.h"

namespace rorizu {
namespace {

// No error for 0, else the errno as the generic category gives its reason.
std::error_code Error(int err)
{
    return err == 0 ? std::error_code() : std::error_code(err, std::generic_category());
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

// Writes the bytes into the file itself, as a program that writes a file directly does: the file
// keeps its owner, group, mode and every other name it has. Its room is taken first, so that a full
// disk fails before anything of the old content is overwritten where the file system can tell.
int WriteInPlace(UniqueFd& file, std::string_view text)
{
    if (!text.empty() && ::fallocate(file.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return errno;
    }
    off_t offset = 0;
    while (static_cast<size_t>(offset) < text.size()) {
        const ssize_t written =
            ::pwrite(file.Get(), text.data() + offset, text.size() - static_cast<size_t>(offset), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        offset += written;
    }
    if (::ftruncate(file.Get(), static_cast<off_t>(text.size())) != 0 || ::fsync(file.Get()) != 0) {
        return errno;
    }
    return file.Close();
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
    const std::string prefix = base.size() + 10 > NAME_MAX ? folder + ".part." : folder + "." + base + ".";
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

std::error_code WriteFileAtomically(const std::string& fileName, std::string_view text)
{
    if (fileName.empty()) {
        return Error(ENOENT);
    }
    if (fileName.back() == '/') {
        return Error(EISDIR);
    }

    std::string target;
    if (const int err = FollowLinks(fileName, target); err != 0) {
        return Error(err);
    }
    struct stat existing {};
    bool exists = false;
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return Error(EISDIR);
        }
        exists = true;
    } else if (errno != ENOENT) {
        return Error(errno);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe holds no content to protect, and renaming over it would replace the
        // node itself (think /dev/null): write into it instead. Non-blocking, so a pipe with
        // no reader fails at once rather than hanging.
        UniqueFd node(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (node.Get() < 0) {
            return Error(errno);
        }
        if (const int err = WriteAll(node.Get(), text); err != 0) {
            return Error(err);
        }
        return Error(node.Close());
    }

    // The new content replaces the old through a temporary file and a rename, so that a failure
    // half-way leaves the old content whole. But a replacement may do only what writing the file
    // itself may: the right to write it is asked first (a rename needs only the folder's), and where
    // the replacement could not be what the file is (its owner and group, its other names) or no
    // temporary file can be made beside it, the file is written directly instead.
    UniqueFd inPlace;
    if (exists) {
        inPlace = UniqueFd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (inPlace.Get() < 0 || ::fstat(inPlace.Get(), &existing) != 0) {
            return Error(errno);
        }
        if (existing.st_nlink > 1) {
            return Error(WriteInPlace(inPlace, text));
        }
    }

    TemporaryFile temporary;
    UniqueFd file(CreateTemporaryNextTo(target, exists ? 0600 : 0666, temporary));
    if (file.Get() < 0) {
        if (exists && (errno == EACCES || errno == EPERM)) {
            return Error(WriteInPlace(inPlace, text));
        }
        return Error(errno);
    }
    if (exists) {
        // Only root may give a file away; anyone else's replacement would change hands.
        const bool sameHands = existing.st_uid == ::geteuid() && existing.st_gid == ::getegid();
        if (!sameHands && ::fchown(file.Get(), existing.st_uid, existing.st_gid) != 0) {
            // The temporary file is given up (and removed with its guard); how its close went is no matter.
            (void)file.Close();
            return Error(WriteInPlace(inPlace, text));
        }
        if (::fchmod(file.Get(), existing.st_mode & 07777) != 0) {
            return Error(errno);
        }
    }
    if (const int err = WriteAll(file.Get(), text); err != 0) {
        return Error(err);
    }
    if (::fsync(file.Get()) != 0) {
        return Error(errno);
    }
    if (const int err = file.Close(); err != 0) {
        return Error(err);
    }
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) {
        // A sticky folder keeps others from replacing a file they may still write.
        if (exists && (errno == EACCES || errno == EPERM)) {
            return Error(WriteInPlace(inPlace, text));
        }
        return Error(errno);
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
    return {};
}

}  // namespace rorizu
