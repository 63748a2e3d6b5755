#pragma once
#include <cstdint>
#include <string>

namespace rorizu {

// "hh:mm:ss:cc" from milliseconds, the hundredths rounded half to even (so 995..999 ms give a
// three-digit 100) and then shifted by `hundredthsOffset`. Values below 10 get a leading "0",
// negative ones too ("0-1").
std::string FormatTimeCode(std::int32_t milliseconds, std::int32_t hundredthsOffset);

}  // namespace rorizu
