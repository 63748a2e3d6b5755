/*
 * Finds the CUE sheet inside a FLAC by stepping from one metadata block header to the next,
 * without touching the audio. The sample rate from the stream info is kept along the way, because
 * the CUESHEET block counts in samples and a sheet's text in 75ths of a second. A CUESHEET tag
 * ends the search at once, while a sheet made from the block is held back until the walk is over,
 * in case a tag follows. Sizes and counts come from the file, so they are checked against the
 * bytes at hand before use.
 */
#include "platform/FlacCueSheet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/CueSheet.h"
#include "platform/UniqueFd.h"

namespace rorizu {

namespace {

// A comment block holds the sheet and the tags; pictures come in blocks of their own and are skipped.
constexpr std::uint32_t kMaxCommentBytes = 4 << 20;
constexpr int kStreamInfo = 0;
constexpr int kVorbisComment = 4;
constexpr int kCueSheet = 5;

// All or nothing: short reads are continued, and a file that ends before the size is reached gives
// false. The descriptor's own position is not used.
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

// The caller makes sure that four bytes are there. Going through unsigned char keeps a byte of
// 0x80 or more from being extended with its sign.
std::uint32_t Le32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The position never passes the block's end, so the size minus the position cannot wrap below
// zero, and each length is compared with that remainder rather than added to the position first. A
// count larger than the block can hold ends at the check for the next length.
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
            // Field names in these comments have no case: "cuesheet=" matches as well.
            match = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == kKey[k];
        }
        if (match) return std::string(comment.substr(kKey.size()));
    }
    return std::nullopt;
}

std::uint64_t Be64(std::string_view b, std::size_t at)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The FLAC's CUESHEET block (tracks and indexes in samples) as the text of a sheet, so that it is
// read as any other sheet is. It names no titles: those come only with the CUESHEET tag.
std::optional<std::string> CueSheetBlockAsText(std::string_view block, std::uint32_t rate)
{
    constexpr std::size_t kHeader = 128 + 8 + 259 + 1;
    constexpr std::size_t kTrack = 8 + 1 + 12 + 14 + 1;
    constexpr std::size_t kIndex = 8 + 1 + 3;
    if (block.size() < kHeader) return std::nullopt;
    const int tracks = static_cast<unsigned char>(block[kHeader - 1]);
    // The block names no audio file, but a sheet's tracks need a FILE line before them; the name
    // only fills that place.
    std::string text = "FILE \"embedded\" WAVE\n";
    std::size_t at = kHeader;
    for (int t = 0; t < tracks; ++t) {
        if (block.size() - at < kTrack) return std::nullopt;
        const std::uint64_t offset = Be64(block, at);
        const int number = static_cast<unsigned char>(block[at + 8]);
        const int indexes = static_cast<unsigned char>(block[at + kTrack - 1]);
        at += kTrack;
        if (block.size() - at < static_cast<std::size_t>(indexes) * kIndex) return std::nullopt;
        // The lead-out: 170 on a CD, 255 otherwise.
        const bool leadOut = number == 170 || number == 255;
        if (!leadOut) text += "TRACK " + std::to_string(number) + " AUDIO\n";
        for (int i = 0; i < indexes; ++i, at += kIndex) {
            // The lead-out's indexes are still stepped over, by the loop's own increment, so that
            // the next track is read from the right place.
            if (leadOut) continue;
            const std::uint64_t samples = offset + Be64(block, at);
            // The limit keeps the multiplication by 75 below well within 64 bits.
            if (samples > std::uint64_t{1} << 40) return std::nullopt;
            // Rounded down to a whole frame. At 44100 Hz, sample 3020850 is 68.5 seconds, so frame
            // 5137: 1 minute, 8 seconds and 37 frames, written 01:08:37.
            const std::uint64_t frames = samples * 75 / rate;
            char line[64];
            std::snprintf(line, sizeof line, "INDEX %02d %02llu:%02llu:%02llu\n",
                          static_cast<unsigned char>(block[at + 8]), static_cast<unsigned long long>(frames / 4500),
                          static_cast<unsigned long long>(frames / 75 % 60),
                          static_cast<unsigned long long>(frames % 75));
            text += line;
        }
    }
    return text;
}

}  // namespace

std::optional<std::string> FindEmbeddedCueSheet(const std::string& path)
{
    // Without O_NONBLOCK, opening a named pipe would wait until someone writes to it.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) return std::nullopt;
    char magic[4];
    if (!ReadAt(file.Get(), magic, 4, 0) || std::string_view(magic, 4) != "fLaC") return std::nullopt;
    off_t at = 4;
    std::uint32_t rate = 0;
    std::optional<std::string> fromBlock;
    for (int blocks = 0; blocks < 128; ++blocks) {
        unsigned char header[4];
        if (!ReadAt(file.Get(), header, 4, at)) break;
        const bool last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7F;
        const std::uint32_t size = static_cast<std::uint32_t>(header[1]) << 16 | header[2] << 8 | header[3];
        at += 4;
        if ((type == kVorbisComment || type == kCueSheet || type == kStreamInfo) && size <= kMaxCommentBytes) {
            std::string block(size, '\0');
            // A file cut short here still gives the sheet already made from an earlier block, if
            // there was one.
            if (!ReadAt(file.Get(), block.data(), size, at)) break;
            if (type == kStreamInfo && size >= 13) {
                // The rate is 20 bits: two whole bytes and the upper half of a third. For 44100
                // they are 0x0A, 0xC4 and 4, that is 40960 + 3136 + 4.
                rate = static_cast<std::uint32_t>(static_cast<unsigned char>(block[10])) << 12 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(block[11])) << 4 |
                       static_cast<unsigned char>(block[12]) >> 4;
            } else if (type == kVorbisComment) {
                // The tag holds the titles too: it wins over the block.
                if (auto sheet = CueSheetComment(block)) return sheet;
            } else if (type == kCueSheet && rate > 0) {
                // The rate is a divisor there, so a block met before a rate is known is passed
                // over.
                fromBlock = CueSheetBlockAsText(block, rate);
            }
        }
        // Also steps over blocks that were not read, such as pictures or ones above the size
        // limit.
        at += size;
        if (last) break;
    }
    return fromBlock;
}

std::string ReadEmbeddedCueSheet(const std::string& path)
{
    if (auto sheet = FindEmbeddedCueSheet(path)) return std::move(*sheet);
    throw ECueSheetError("\"" + path + "\" holds no CUE sheet.");
}

bool HasEmbeddedCueSheet(const std::string& path)
{
    // Does the whole search and drops the text, so a caller that needs the sheet anyway saves a
    // second pass by calling FindEmbeddedCueSheet itself.
    return FindEmbeddedCueSheet(path).has_value();
}

}  // namespace rorizu
