/*
 * Checks the memory figures from two sides: fixed meminfo texts go through ParseMeminfo and must
 * give exact results, while GlobalMemoryStatus reads the running machine and can only be held to
 * bounds. The parser takes its text as an argument, so the table needs no particular machine.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/MemoryStatus.h"

namespace rorizu {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kGiB = 1024 * 1024 * 1024;

struct MeminfoCase {
    const char* name;
    std::string text;
    // Empty means the text must be refused as a whole, with no partly filled status.
    std::optional<MemoryStatus> expected;
};

// Fixtures shaped like real /proc/meminfo files, cut to the lines that matter plus some noise.
TEST(ParseMeminfo, ReadsTotalAndLoad)
{
    // Load is the share not available, in whole percent: 925 of 1000 kB available leaves 7.5,
    // which gives 8, and 935 leaves 6.5, which gives 6. Without MemAvailable, 300 + 50 + 100 + 50
    // = 500 kB counts as free, hence 50; SwapCached must stay out of that sum, though its name
    // ends in "Cached".
    const MeminfoCase cases[] = {
        {"512 MiB machine",
         "MemTotal:         524288 kB\nMemFree:           10000 kB\nMemAvailable:     262144 kB\n"
         "Buffers:            1000 kB\nHugePages_Total:       0\n",
         MemoryStatus{512 * 1024 * kKiB, 50}},
        {"64 GiB machine, past the 32-bit cap",
         "MemTotal:       67108864 kB\nMemFree:        60000000 kB\nMemAvailable:   62914560 kB\n",
         MemoryStatus{64 * kGiB, 6}},  // 4 GiB of 64 in use: 6.25 %
        {"load rounds to nearest", "MemTotal: 1000 kB\nMemAvailable: 925 kB\n", MemoryStatus{1000 * kKiB, 8}},
        {"load rounds half to even", "MemTotal: 1000 kB\nMemAvailable: 935 kB\n", MemoryStatus{1000 * kKiB, 6}},
        {"everything free", "MemTotal: 2048 kB\nMemAvailable: 2048 kB\n", MemoryStatus{2048 * kKiB, 0}},
        {"nothing free", "MemTotal: 2048 kB\nMemAvailable: 0 kB\n", MemoryStatus{2048 * kKiB, 100}},
        {"available above total is no negative load", "MemTotal: 2048 kB\nMemAvailable: 4096 kB\n",
         MemoryStatus{2048 * kKiB, 0}},
        {"no MemAvailable: free plus caches",
         "MemTotal:  1000 kB\nMemFree:  300 kB\nBuffers:  50 kB\nCached:  100 kB\nSwapCached: 999 kB\n"
         "SReclaimable: 50 kB\n",
         MemoryStatus{1000 * kKiB, 50}},
        {"no final newline", "MemAvailable: 100 kB\nMemTotal: 400 kB", MemoryStatus{400 * kKiB, 75}},
        {"no MemTotal", "MemFree: 100 kB\nMemAvailable: 100 kB\n", std::nullopt},
        {"MemTotal of 0", "MemTotal: 0 kB\nMemAvailable: 0 kB\n", std::nullopt},
        {"neither available nor free", "MemTotal: 1000 kB\nBuffers: 10 kB\n", std::nullopt},
        {"garbled total", "MemTotal: lots kB\nMemAvailable: 10 kB\n", std::nullopt},
        {"total without unit", "MemTotal: 1000\nMemAvailable: 10 kB\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = ParseMeminfo(c.text);
        // A mismatch ends the test here, so the reads through both optionals below never touch an
        // empty one.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->totalPhysBytes, c.expected->totalPhysBytes) << c.name;
        EXPECT_EQ(got->memoryLoadPercent, c.expected->memoryLoadPercent) << c.name;
    }
}

TEST(GlobalMemoryStatus, ReportsThisMachinesMemory)
{
    const MemoryStatus status = GlobalMemoryStatus();
    // Any machine that runs the tests has more than 64 MiB and at most 100 % in use.
    EXPECT_GT(status.totalPhysBytes, 64 * 1024 * kKiB);
    EXPECT_LE(status.memoryLoadPercent, 100u);
    // The kernel reports kB, so a byte total that is no multiple of 1024 would mean a wrong
    // conversion.
    EXPECT_EQ(status.totalPhysBytes % kKiB, 0u);
}

}  // namespace
}  // namespace rorizu
