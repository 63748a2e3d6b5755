#pragma once
#include <cmath>
#include <cstdint>

namespace rorizu {

// Nearest whole number, a value exactly halfway going to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline std::int64_t RoundHalfEven(double x)
{
    return static_cast<std::int64_t>(std::nearbyint(x));
}

// Half of a whole number, rounded as above (41 / 2 -> 20, 29 / 2 -> 14, 43 / 2 -> 22).
inline std::int32_t HalfRounded(std::int32_t v)
{
    return static_cast<std::int32_t>(RoundHalfEven(v / 2.0));
}

}  // namespace rorizu
