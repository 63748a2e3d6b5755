#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "AsfBytes.h"
#include "TestKit.h"
#include "platform/AsfDuration.h"

namespace rorizu {
namespace {

using test::AsfAudioFormatAt;
using test::AsfFilePropertiesAt;
using test::AsfLastPacketAt;
using test::AsfNumber;
using test::Fixture;
using test::PutAsfNumber;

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

constexpr std::uint64_t kUnitsPerMs = 10'000;

// Every byte of the last packet's head damaged in turn (to 0x00, 0x7F or 0xFF), in a file whose
// header has no play duration: what the packets then say must still be the length the file holds.
// Some of these made the length days once: a presentation time's top bytes, a payload count or a
// payload length that sends the parse into the sound (2 147 483 647 ms as the device showed it).
TEST(AsfDuration, ADamagedLastPacketGivesNoLengthItsBytesCannotHold)
{
    const auto all = std::numeric_limits<std::size_t>::max();
    for (const char* name : {"tone.wma", "video.wmv"}) {
        const auto made = AsfPacketsMilliseconds(Fixture(name));
        ASSERT_TRUE(made.has_value()) << name;
        const auto bytes = test::ReadBytes(Fixture(name));
        const std::size_t properties = AsfFilePropertiesAt(bytes);
        const std::size_t last = AsfLastPacketAt(bytes);
        const std::uint64_t preroll = AsfNumber(bytes, properties + 80, 8);
        int believed = 0;
        for (std::size_t offset = 0; offset < 60; ++offset) {
            for (unsigned value : {0x00u, 0x7Fu, 0xFFu}) {
                SCOPED_TRACE(std::string(name) + ", byte " + std::to_string(offset) + " of the last packet set to " +
                             std::to_string(value));
                CutCopy copy(name, all, [&](std::vector<char>& data) {
                    PutAsfNumber(data, properties + 64, 0, 8);
                    data[last + offset] = static_cast<char>(value);
                });
                const auto ms = AsfPacketsMilliseconds(copy.path());
                const auto repair = RepairForPlayDuration(copy.path());
                ASSERT_TRUE(ms.has_value());
                ASSERT_TRUE(repair.has_value());
                // The packets before the last one end within a packet of it.
                EXPECT_NEAR(static_cast<double>(*ms), static_cast<double>(*made), 200.0);
                EXPECT_NEAR(static_cast<double>(repair->value / kUnitsPerMs - preroll), static_cast<double>(*made),
                            200.0);
                if (std::abs(*ms - *made) <= 200) ++believed;
            }
        }
        std::cout << "    " << name << ": " << believed << " of 180 damaged last packets give its length\n";
    }
}

// tone.wma's packets: 11 of 4800 bytes, and 128 kbit/s stated in its file properties (as its
// maximum) and in its sound's format (as its average): 3.3 s of it, 4.1 s with the quarter allowed
// for a rate that varies. Its last packet's first payload is made to say `saysMs` (the preroll
// left out); believed only where the slowest rate the header states lets the bytes hold that long.
TEST(AsfDuration, ThePacketsAreBelievedAsFarAsTheSlowestRateTheHeaderStatesHolds)
{
    // A stream bit rate properties object with one record, put at the end of the header.
    const auto withStreamRate = [](std::vector<char>& data, std::uint32_t bitsPerSecond) {
        const std::size_t headerEnd = AsfNumber(data, 16, 8);
        std::vector<char> object = {'\xCE', '\x75', '\xF8', '\x7B', '\x8D', '\x46', '\xD1', '\x11',
                                    '\x8D', '\x82', '\x00', '\x60', '\x97', '\xC9', '\xA2', '\xB2'};
        object.resize(24 + 2 + 6);
        PutAsfNumber(object, 16, object.size(), 8);
        PutAsfNumber(object, 24, 1, 2);              // records
        PutAsfNumber(object, 26, 1, 2);              // stream 1
        PutAsfNumber(object, 28, bitsPerSecond, 4);  // its average
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(headerEnd), object.begin(), object.end());
        PutAsfNumber(data, 16, headerEnd + object.size(), 8);
        PutAsfNumber(data, 24, AsfNumber(data, 24, 4) + 1, 4);
    };
    const struct {
        const char* states;
        std::uint32_t maximum;     // bits/s, in the file properties
        std::uint32_t soundBytes;  // bytes/s, in the sound's format
        std::uint32_t streamRate;  // bits/s, in a stream bit rate object; none when 0
        std::uint32_t saysMs;
        bool believed;
    } cases[] = {
        {"128 kbit/s in both", 128000, 16000, 0, 20000, false},
        {"128 kbit/s as its maximum alone", 128000, 0, 0, 20000, false},
        {"128 kbit/s as its sound's average alone", 0, 16000, 0, 20000, false},
        {"16 kbit/s in both", 16000, 2000, 0, 20000, true},
        {"16 kbit/s as its maximum, 128 kbit/s for its sound", 16000, 16000, 0, 20000, true},
        {"128 kbit/s in both, 16 kbit/s as its stream's average", 128000, 16000, 16000, 20000, true},
        {"16 kbit/s in both, 40 s (33 s at most)", 16000, 2000, 0, 40000, false},
        // Not stated, the slowest a stream of sound or pictures goes: 1 kbit/s, some 9 minutes.
        {"no rate, 5 minutes", 0, 0, 0, 300000, true},
        {"no rate, 49 days", 0, 0, 0, 0xFFFF0000u, false},
    };
    const auto all = std::numeric_limits<std::size_t>::max();
    const auto made = AsfPacketsMilliseconds(Fixture("tone.wma"));
    ASSERT_TRUE(made.has_value());
    const auto bytes = test::ReadBytes(Fixture("tone.wma"));
    const std::size_t properties = AsfFilePropertiesAt(bytes);
    const std::size_t sound = AsfAudioFormatAt(bytes);
    const std::uint64_t preroll = AsfNumber(bytes, properties + 80, 8);
    // The last packet's head (asfmux's): 12 bytes, the payload count, then the first payload's stream,
    // object number, offset, replicated data's length and object size; its presentation time follows.
    const std::size_t timeAt = AsfLastPacketAt(bytes) + 24;
    ASSERT_NEAR(static_cast<double>(AsfNumber(bytes, timeAt, 4)), static_cast<double>(preroll + *made), 200.0)
        << "a presentation time";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.states);
        CutCopy copy("tone.wma", all, [&](std::vector<char>& data) {
            PutAsfNumber(data, properties + 64, 0, 8);
            PutAsfNumber(data, properties + 100, c.maximum, 4);
            PutAsfNumber(data, sound + test::kAverageBytesPerSecond, c.soundBytes, 4);
            PutAsfNumber(data, timeAt, preroll + c.saysMs, 4);
            if (c.streamRate) withStreamRate(data, c.streamRate);
        });
        const auto ms = AsfPacketsMilliseconds(copy.path());
        const auto repair = RepairForPlayDuration(copy.path());
        ASSERT_TRUE(ms.has_value());
        ASSERT_TRUE(repair.has_value());
        const double expected = c.believed ? c.saysMs : static_cast<double>(*made);
        EXPECT_NEAR(static_cast<double>(*ms), expected, 200.0);
        EXPECT_NEAR(static_cast<double>(repair->value / kUnitsPerMs - preroll), expected, 200.0);
    }
}

}  // namespace
}  // namespace rorizu
