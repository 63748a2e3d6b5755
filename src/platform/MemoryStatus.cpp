/*
 * Turns the kernel's memory figures into a total in bytes and a rounded percentage in use.
 * GlobalMemoryStatus hands the text of /proc/meminfo to ParseMeminfo and turns to sysinfo when the
 * file does not open or its text lacks the needed figures; if that fails too, the result is all
 * zeros. Both routes end in LoadPercent, and nothing is kept between calls.
 */
#include "platform/MemoryStatus.h"

#include <sys/sysinfo.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace rorizu {
namespace {

struct MeminfoFields {
    // Empty means the line was not seen, which differs from zero: a MemAvailable of 0 kB is still
    // used as it stands.
    std::optional<std::uint64_t> total, available, free, buffers, cached, reclaimable;
};

std::string_view TrimBlanks(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// "     524288 kB" -> bytes. Every size line of /proc/meminfo is in kB; a line without the unit is
// a count (HugePages_*), which none of the fields read here is.
std::optional<std::uint64_t> ParseKilobytes(std::string_view value)
{
    value = TrimBlanks(value);
    std::uint64_t kb = 0;
    // Parsing stops at the first non-digit, so for "524288 kB" `end` points at " kB". An empty or
    // overflowing number sets `ec`.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), kb);
    if (ec != std::errc() || TrimBlanks(std::string_view(end, value.data() + value.size() - end)) != "kB")
        return std::nullopt;
    if (kb > UINT64_MAX / 1024) return std::nullopt;
    return kb * 1024;
}

std::uint32_t LoadPercent(std::uint64_t total, std::uint64_t available)
{
    // Also keeps the unsigned subtraction below from wrapping when an estimate of the available
    // memory exceeds the total.
    if (total == 0 || available >= total) return 0;
    const double used = static_cast<double>(total - available);
    // In the default rounding mode halves go to the even number: total 8 and available 3 give
    // 62.5, hence 62.
    return static_cast<std::uint32_t>(std::nearbyint(used / static_cast<double>(total) * 100.0));
}

std::optional<MemoryStatus> FromSysinfo()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return std::nullopt;
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const std::uint64_t total = std::uint64_t{info.totalram} * unit;
    // sysinfo has no figure for the page cache, so cached file data counts as used on this route.
    const std::uint64_t available = (std::uint64_t{info.freeram} + info.bufferram) * unit;
    return MemoryStatus{total, LoadPercent(total, available)};
}

}  // namespace

std::optional<MemoryStatus> ParseMeminfo(std::string_view text)
{
    MeminfoFields f;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        const auto value = ParseKilobytes(line.substr(colon + 1));
        if (!value) continue;
        // Keys must match whole, so SwapCached is not taken for Cached.
        if (key == "MemTotal")
            f.total = value;
        else if (key == "MemAvailable")
            f.available = value;
        else if (key == "MemFree")
            f.free = value;
        else if (key == "Buffers")
            f.buffers = value;
        else if (key == "Cached")
            f.cached = value;
        else if (key == "SReclaimable")
            f.reclaimable = value;
    }
    if (!f.total || *f.total == 0) return std::nullopt;
    std::uint64_t available = 0;
    if (f.available) {
        available = *f.available;
    } else if (f.free) {
        // Kernels before 3.14 have no MemAvailable: free memory plus the caches it can drop is
        // the usual estimate.
        available = *f.free + f.buffers.value_or(0) + f.cached.value_or(0) + f.reclaimable.value_or(0);
    } else {
        return std::nullopt;
    }
    return MemoryStatus{*f.total, LoadPercent(*f.total, available)};
}

MemoryStatus GlobalMemoryStatus()
{
    std::ifstream in("/proc/meminfo");
    if (in) {
        // Read to the end of the stream, because files under /proc report a size of 0.
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (auto status = ParseMeminfo(text)) return *status;
    }
    return FromSysinfo().value_or(MemoryStatus{});
}

}  // namespace rorizu
