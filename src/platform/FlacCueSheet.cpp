#include "platform/FlacCueSheet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/CueSheet.h"
#include "platform/UniqueFd.h"

namespace rorizu {

namespace {

// A comment block holds the sheet and the tags; pictures come in blocks of their own and are skipped.
constexpr std::uint32_t kMaxCommentBytes = 4 << 20;
constexpr int kVorbisComment = 4;

bool ReadAt(int fd, void* buffer, std::size_t size, off_t offset)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t Le32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::optional<std::string> CueSheetComment(std::string_view block)
{
    constexpr std::string_view kKey = "CUESHEET=";
    std::size_t at = 0;
    if (block.size() < 4) return std::nullopt;
    const std::uint32_t vendor = Le32(block, at);
    if (vendor > block.size() - 4) return std::nullopt;
    at += 4 + vendor;
    if (block.size() - at < 4) return std::nullopt;
    const std::uint32_t count = Le32(block, at);
    at += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (block.size() - at < 4) return std::nullopt;
        const std::uint32_t size = Le32(block, at);
        at += 4;
        if (size > block.size() - at) return std::nullopt;
        const std::string_view comment = block.substr(at, size);
        at += size;
        if (comment.size() < kKey.size()) continue;
        bool match = true;
        for (std::size_t k = 0; k < kKey.size() && match; ++k) {
            const char c = comment[k];
            match = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == kKey[k];
        }
        if (match) return std::string(comment.substr(kKey.size()));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindEmbeddedCueSheet(const std::string& path)
{
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) return std::nullopt;
    char magic[4];
    if (!ReadAt(file.Get(), magic, 4, 0) || std::string_view(magic, 4) != "fLaC") return std::nullopt;
    off_t at = 4;
    for (int blocks = 0; blocks < 128; ++blocks) {
        unsigned char header[4];
        if (!ReadAt(file.Get(), header, 4, at)) return std::nullopt;
        const bool last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7F;
        const std::uint32_t size = static_cast<std::uint32_t>(header[1]) << 16 | header[2] << 8 | header[3];
        at += 4;
        if (type == kVorbisComment && size <= kMaxCommentBytes) {
            std::string block(size, '\0');
            if (!ReadAt(file.Get(), block.data(), size, at)) return std::nullopt;
            return CueSheetComment(block);
        }
        at += size;
        if (last) break;
    }
    return std::nullopt;
}

std::string ReadEmbeddedCueSheet(const std::string& path)
{
    if (auto sheet = FindEmbeddedCueSheet(path)) return std::move(*sheet);
    throw ECueSheetError("\"" + path + "\" holds no CUE sheet.");
}

bool HasEmbeddedCueSheet(const std::string& path)
{
    return FindEmbeddedCueSheet(path).has_value();
}

}  // namespace rorizu
