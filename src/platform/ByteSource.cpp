/*
 * Serves byte ranges either straight from a caller's memory or from a file through one sliding
 * buffer, and decodes numbers from such ranges with a checked cursor. For a file, a request the
 * buffer covers costs no system call; otherwise the buffer is refilled starting at the requested
 * offset. The first read that gives nothing more fixes the end for the source's lifetime, and
 * requests at or beyond it come back empty without touching the file. A refill overwrites the
 * buffer, so spans handed out earlier must not be used after it.
 */
#include "platform/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rorizu {

ByteSource ByteSource::OfFile(const std::string& path, std::size_t readAhead)
{
    ByteSource source;
    source.ofFile_ = true;
    source.readAhead_ = std::min(readAhead, kMaxWant);
    // Non-blocking: a FIFO would otherwise wait for a writer in the open itself.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (file.IsOpen() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode)) source.file_ = std::move(file);
    return source;
}

std::uint64_t ByteSource::Size() const
{
    if (!ofFile_) return bytes_.size();
    struct stat info {};
    return file_.IsOpen() && ::fstat(file_.Get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::span<const std::uint8_t> ByteSource::From(std::uint64_t at, std::size_t want)
{
    if (!ofFile_)
        return at >= bytes_.size() ? std::span<const std::uint8_t>() : bytes_.subspan(static_cast<std::size_t>(at));
    if (!file_.IsOpen() || at >= end_) return {};
    want = std::min(want, kMaxWant);
    const std::uint64_t bufferEnd = start_ + length_;
    const bool inBuffer = at >= start_ && at <= bufferEnd;
    // With 4096 bytes buffered from 0, asking for 200 at 4000 refills from 4000, reading 96 bytes
    // again. Once 4096 is known to be the end, the same request gets those 96 bytes and no read is
    // tried.
    if (!inBuffer || (at + want > bufferEnd && bufferEnd < end_)) Fill(at, want);
    if (at < start_ || at > start_ + length_) return {};
    return std::span<const std::uint8_t>(buffer_).subspan(static_cast<std::size_t>(at - start_),
                                                          static_cast<std::size_t>(start_ + length_ - at));
}

std::span<const std::uint8_t> ByteSource::Read(std::uint64_t at, std::size_t bytes)
{
    const auto from = From(at, bytes);
    return from.first(std::min(from.size(), bytes));
}

void ByteSource::Fill(std::uint64_t at, std::size_t want)
{
    // The buffer only grows, so bytes from an earlier fill may lie behind the new ones; length_
    // alone tells how many count.
    buffer_.resize(std::max({buffer_.size(), want, readAhead_}));
    const std::size_t bytes = std::max(want, readAhead_);
    start_ = at;
    length_ = 0;
    while (length_ < bytes) {
        const ssize_t got =
            ::pread(file_.Get(), buffer_.data() + length_, bytes - length_, static_cast<off_t>(at + length_));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The end, or a read error: either way nothing further can be read.
            end_ = at + length_;
            break;
        }
        length_ += static_cast<std::size_t>(got);
        read_ += static_cast<std::uint64_t>(got);
    }
}

std::span<const std::uint8_t> ByteReader::Take(std::size_t width)
{
    // Checking the width first keeps the subtraction from wrapping. With 4 bytes and the cursor at
    // 3, a width of 2 fails and leaves the cursor at 3.
    if (!ok_ || width > bytes_.size() || at_ > bytes_.size() - width) {
        ok_ = false;
        return {};
    }
    const auto taken = bytes_.subspan(at_, width);
    at_ += width;
    return taken;
}

std::uint64_t ByteReader::LittleEndian(std::size_t width)
{
    std::uint64_t value = 0;
    const auto bytes = Take(std::min<std::size_t>(width, 8));
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

std::uint64_t ByteReader::BigEndian(std::size_t width)
{
    std::uint64_t value = 0;
    for (const std::uint8_t byte : Take(std::min<std::size_t>(width, 8))) value = (value << 8) | byte;
    return value;
}

void ByteReader::Skip(std::uint64_t bytes)
{
    // Compared in 64 bits before the cast narrows it; skipping exactly to the end is still
    // allowed.
    if (!ok_ || at_ > bytes_.size() || bytes > bytes_.size() - at_) {
        ok_ = false;
        return;
    }
    at_ += static_cast<std::size_t>(bytes);
}

bool ByteReader::Is(std::span<const std::uint8_t> expected) const
{
    // Too few bytes is merely a mismatch here: ok_ stays set, so the caller can test for something
    // else.
    if (!ok_ || at_ > bytes_.size() || expected.size() > bytes_.size() - at_) return false;
    return std::memcmp(bytes_.data() + at_, expected.data(), expected.size()) == 0;
}

}  // namespace rorizu
