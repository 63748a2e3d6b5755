#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/AsfDuration.h"

namespace rorizu {
namespace {

std::string Fixture(const std::string& name)
{
    const char* dir = std::getenv("RORIZU_FIXTURES");
    return std::string(dir && *dir ? dir : RORIZU_FIXTURES_DIR) + "/" + name;
}

// A copy of a fixture's first `bytes` bytes, removed with the object.
class CutCopy {
public:
    CutCopy(const std::string& fixture, std::size_t bytes)
    {
        std::ifstream in(Fixture(fixture), std::ios::binary);
        std::vector<char> data(std::istreambuf_iterator<char>(in), {});
        data.resize(std::min(bytes, data.size()));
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

}  // namespace
}  // namespace rorizu
