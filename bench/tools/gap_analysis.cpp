// Finds the silences between sounds in a recording of raw 16-bit stereo at 44.1 kHz (what
// `parec --raw` writes): every run of silence between two sounds, longer than a sine's own zero
// crossing, printed as "gap START_MS LENGTH_MS", then "sound FIRST_MS LAST_MS".
//   gap_analysis FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kThreshold = 64;     // a test tone is thousands; the null sink's silence is 0
constexpr long kShortestGap = 10;  // frames: a sine is near zero for one frame at most

double Ms(long frames)
{
    return frames * 1000.0 / kRate;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gap_analysis FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gap_analysis: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long frames = static_cast<long>(bytes.size() / 4);
    const auto* s = reinterpret_cast<const std::int16_t*>(bytes.data());
    long first = -1, last = -1;
    for (long i = 0; i < frames; ++i) {
        if (std::abs(s[2 * i]) <= kThreshold && std::abs(s[2 * i + 1]) <= kThreshold) continue;
        if (first < 0) first = i;
        if (last >= 0 && i - last - 1 >= kShortestGap) std::printf("gap %.2f %.2f\n", Ms(last + 1), Ms(i - last - 1));
        last = i;
    }
    if (first >= 0) std::printf("sound %.2f %.2f\n", Ms(first), Ms(last));
    return 0;
}
