/*
 * Checks FormatTimeCode, which turns milliseconds into hours, minutes, seconds and hundredths,
 * first against fixed texts and then against a second formulation over a long run of values.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "playback/TimeCode.h"

namespace rorizu {
namespace {

// The offset is added to the hundredths after rounding, with no carry or borrow: 999 ms rounds to
// 100 and stays beside second 00, and 0 ms with offset -1 shows as "0-1".
struct TimeCodeCase {
    std::int32_t ms;
    std::int32_t offset;
    const char* text;
};

TEST(FormatTimeCode, GivesTheTextOfEachDocumentedCase)
{
    const TimeCodeCase cases[] = {
        {0, 0, "00:00:00:00"},        {0, -1, "00:00:00:0-1"},        {0, -2, "00:00:00:0-2"},
        {10, -1, "00:00:00:00"},      {5, -1, "00:00:00:0-1"},        {15, 0, "00:00:00:02"},
        {25, 0, "00:00:00:02"},       {35, 0, "00:00:00:04"},         {999, 0, "00:00:00:100"},
        {999, -1, "00:00:00:99"},     {1996, 0, "00:00:01:100"},      {59999, 0, "00:00:59:100"},
        {61234, 0, "00:01:01:23"},    {754321, -1, "00:12:34:31"},    {3600000, 0, "01:00:00:00"},
        {36000000, 0, "10:00:00:00"}, {360000000, 0, "100:00:00:00"}, {2147483647, 0, "596:31:23:65"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTimeCode(c.ms, c.offset), c.text) << c.ms << " ms, offset " << c.offset;
}

// An independent whole-number formulation: quotients and remainders only, the hundredths rounded
// half to even by hand, no floating point at all.
std::string Reference(std::int64_t ms, int offset)
{
    const std::int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, r = ms % 1000;
    std::int64_t c = r / 10;
    const std::int64_t rest = r % 10;
    if (rest > 5 || (rest == 5 && c % 2 == 1)) ++c;
    c += offset;
    // Pads by comparing with 10 and not by field width, so -1 becomes "0-1"; a width of two would
    // print "-1".
    auto part = [](std::int64_t v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, v < 10 ? "0%lld" : "%lld", static_cast<long long>(v));
        return std::string(buf);
    };
    return part(h) + ":" + part(m) + ":" + part(s) + ":" + part(c);
}

TEST(FormatTimeCode, AgreesWithWholeNumberArithmeticForTheFirstTenMillionMilliseconds)
{
    int mismatches = 0;
    for (std::int32_t ms = 0; ms <= 10'000'000 && mismatches < 5; ++ms) {
        // Cycles the offset through 0, -1 and -2. As 3 does not divide 1000, each millisecond
        // remainder meets all three within 3000 steps.
        const int offset = -(ms % 3);
        if (FormatTimeCode(ms, offset) != Reference(ms, offset)) {
            ADD_FAILURE() << ms << " ms: " << FormatTimeCode(ms, offset) << " vs " << Reference(ms, offset);
            ++mismatches;
        }
    }
}

}  // namespace
}  // namespace rorizu
