#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace rorizu {

// The bytes of a file or of a buffer, as the length scans read them: on demand, bounded, and never
// past the end. A file is read with pread into a buffer of its own; a short read is the end of the
// file, wherever it falls, since the file may be cut short while it is read (a download still being
// written, a file replaced in place), and nothing is mapped that could then fault.
class ByteSource {
public:
    // No more than this is asked for at once.
    static constexpr std::size_t kMaxWant = 256 * 1024;

    // A regular file (raw file-system bytes); anything else (missing, a FIFO, a device) is a
    // source of no bytes. Each read past the buffer reads `readAhead` bytes at once, or what was
    // asked for when that is more: a scan front to back reads in blocks, a look at a few places
    // reads only those.
    static ByteSource OfFile(const std::string& path, std::size_t readAhead = 0);
    // Bytes in memory, which must outlive the source.
    explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    ByteSource(ByteSource&&) = default;
    ByteSource& operator=(ByteSource&&) = default;

    // A buffer, or a regular file that could be opened.
    bool IsOpen() const { return !ofFile_ || file_.IsOpen(); }
    // The size as it stands now: a file's is asked anew, since it may have been cut or grown.
    std::uint64_t Size() const;

    // The bytes from `at` on: at least `want` of them (`want` at most kMaxWant) unless the source
    // ends first, then what is left, maybe nothing. Valid until the next call.
    std::span<const std::uint8_t> From(std::uint64_t at, std::size_t want);
    // At most `bytes` bytes from `at` (`bytes` at most kMaxWant): fewer where the source ends.
    // Valid until the next call.
    std::span<const std::uint8_t> Read(std::uint64_t at, std::size_t bytes);

    // How many bytes have been read from the file so far (0 for a buffer).
    std::uint64_t BytesRead() const { return read_; }

private:
    ByteSource() = default;
    void Fill(std::uint64_t at, std::size_t want);

    std::span<const std::uint8_t> bytes_;
    bool ofFile_ = false;
    UniqueFd file_;
    std::size_t readAhead_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
    std::uint64_t end_ = UINT64_MAX;
    std::uint64_t read_ = 0;
};

// Reads numbers from a span of bytes, and fails, rather than run past the end, on a short one: once
// a read has failed every later one fails too and gives 0.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

    bool Ok() const { return ok_; }
    std::size_t At() const { return at_; }

    // An unsigned number `width` bytes wide (at most 8), least or most significant byte first.
    std::uint64_t LittleEndian(std::size_t width);
    std::uint64_t BigEndian(std::size_t width);
    void Skip(std::uint64_t bytes);
    // True when the bytes here are `expected`; reads nothing.
    bool Is(std::span<const std::uint8_t> expected) const;

private:
    std::span<const std::uint8_t> Take(std::size_t width);

    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
    bool ok_ = true;
};

}  // namespace rorizu
