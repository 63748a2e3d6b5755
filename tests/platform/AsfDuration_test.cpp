#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "TestKit.h"
#include "platform/AsfDuration.h"

namespace rorizu {
namespace {

using test::Fixture;

// The file properties object of the WMV fixture begins right after the header object's own 30 bytes.
constexpr std::size_t kPlayDurationAt = 30 + 64;
constexpr std::size_t kFlagsAt = 30 + 88;

// A copy of a fixture's first `bytes` bytes, with `edit` done to them, removed with the object.
class CutCopy {
public:
    CutCopy(const std::string& fixture, std::size_t bytes, const std::function<void(std::vector<char>&)>& edit = {})
    {
        std::ifstream in(Fixture(fixture), std::ios::binary);
        std::vector<char> data(std::istreambuf_iterator<char>(in), {});
        data.resize(std::min(bytes, data.size()));
        if (edit) edit(data);
        std::string pattern = (std::filesystem::temp_directory_path() / "rorizu-asf-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    ~CutCopy() { std::filesystem::remove(path_); }
    CutCopy(const CutCopy&) = delete;
    CutCopy& operator=(const CutCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The fixtures' lengths as they were made (make-fixtures.sh), whatever their headers say.
TEST(AsfDuration, ThePacketsGiveTheLengthTheStreamWasMadeWith)
{
    const struct {
        const char* name;
        std::int64_t ms;
    } cases[] = {{"video.wmv", 5000}, {"thirty.wmv", 30000}, {"tone.wma", 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ms = AsfPacketsMilliseconds(Fixture(c.name));
        ASSERT_TRUE(ms.has_value());
        EXPECT_NEAR(static_cast<double>(*ms), static_cast<double>(c.ms), 100.0);
    }
    // A file cut in half holds about half its length (the rate varies along it), not the 30 s its
    // header still says.
    const auto size = std::filesystem::file_size(Fixture("thirty.wmv"));
    CutCopy half("thirty.wmv", size / 2);
    const auto ms = AsfPacketsMilliseconds(half.path());
    ASSERT_TRUE(ms.has_value());
    EXPECT_GT(*ms, 9000);
    EXPECT_LT(*ms, 21000);
}

TEST(AsfDuration, WhatIsNoAsfWithPacketsHasNone)
{
    for (const char* name : {"tone.wav", "cbr.mp3", "random.mp3", "text.mp3", "no-such-file.wmv"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AsfPacketsMilliseconds(Fixture(name)).has_value());
    }
    for (std::size_t bytes : {0, 16, 100, 700}) {
        SCOPED_TRACE(bytes);
        CutCopy cut("video.wmv", bytes);
        EXPECT_FALSE(AsfPacketsMilliseconds(cut.path()).has_value());
    }
}

std::function<void(std::vector<char>&)> Put(std::size_t at, std::uint64_t value, int bytes)
{
    return [=](std::vector<char>& data) {
        for (int i = 0; i < bytes; ++i) data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
}

// A header whose play duration a demuxer cannot believe gets the one its packets hold, at the
// field's place; any other file is left as it is.
TEST(AsfDuration, OnlyAPlayDurationNoLongerThanThePrerollIsRepaired)
{
    constexpr std::uint64_t kPrerollUnits = 3100 * 10'000;  // the fixture's preroll, 3.1 s
    const auto all = std::numeric_limits<std::size_t>::max();
    for (std::uint64_t absurd : {std::uint64_t{0}, std::uint64_t{1000}, kPrerollUnits}) {
        SCOPED_TRACE(absurd);
        CutCopy copy("video.wmv", all, Put(kPlayDurationAt, absurd, 8));
        const auto repair = RepairForPlayDuration(copy.path());
        ASSERT_TRUE(repair.has_value());
        EXPECT_EQ(repair->offset, kPlayDurationAt);
        // The preroll and the 5 s the stream was made with, in 100 ns units.
        EXPECT_NEAR(static_cast<double>(repair->value), static_cast<double>(kPrerollUnits + 5000 * 10'000),
                    100 * 10'000.0);
    }
    EXPECT_FALSE(RepairForPlayDuration(Fixture("video.wmv")).has_value()) << "a header to believe";
    CutCopy justPast("video.wmv", all, Put(kPlayDurationAt, kPrerollUnits + 1, 8));
    EXPECT_FALSE(RepairForPlayDuration(justPast.path()).has_value());
    CutCopy broadcast("video.wmv", all, [](std::vector<char>& data) {
        Put(kPlayDurationAt, 0, 8)(data);
        Put(kFlagsAt, 0x01, 4)(data);
    });
    EXPECT_FALSE(RepairForPlayDuration(broadcast.path()).has_value()) << "a broadcast has no play duration";
    for (const char* name : {"tone.wav", "cbr.mp3", "no-such-file.wmv"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RepairForPlayDuration(Fixture(name)).has_value());
    }
}

}  // namespace
}  // namespace rorizu
