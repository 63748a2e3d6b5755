#include "playback/TimeCode.h"

#include "playback/Rounding.h"

namespace rorizu {

namespace {

// "07" for 7, "0-1" for -1, "100" for 100: a "0" goes before every value below 10.
void AppendPart(std::string& out, std::int32_t value)
{
    if (value < 10) out += '0';
    out += std::to_string(value);
}

}  // namespace

std::string FormatTimeCode(std::int32_t milliseconds, std::int32_t hundredthsOffset)
{
    const std::int32_t hours = milliseconds / 3600000;
    const std::int32_t wholeSeconds = milliseconds / 1000;
    const std::int32_t minutes = (wholeSeconds - hours * 3600) / 60;
    const std::int32_t seconds = wholeSeconds - hours * 3600 - minutes * 60;
    const std::int32_t remainder = milliseconds - hours * 3600000 - minutes * 60000 - seconds * 1000;
    // The hundredths never carry into the seconds: 995..999 ms are written as a three-digit 100.
    const auto hundredths = static_cast<std::int32_t>(RoundHalfEven(remainder / 10.0)) + hundredthsOffset;

    std::string text;
    text.reserve(16);
    AppendPart(text, hours);
    text += ':';
    AppendPart(text, minutes);
    text += ':';
    AppendPart(text, seconds);
    text += ':';
    AppendPart(text, hundredths);
    return text;
}

}  // namespace rorizu
