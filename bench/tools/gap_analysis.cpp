// Finds the silences between sounds in a recording of raw 16-bit stereo at 44.1 kHz (what
// `parec --raw` writes): every run of silence between two sounds, longer than a sine's own zero
// crossing, printed as "gap START_MS LENGTH_MS", then "sound FIRST_MS LAST_MS". Then the worst
// click: "step RATIO AT_MS", the largest step from one sample to the next against the largest step
// of the 10 ms on either side of it (the sample's own millisecond and its neighbours left out). A
// tone, and two tones joined smoothly, stay near 1; a jump in the wave (a click) stands out by
// several times. The first and last 50 ms of the sound (the player's start and stop) are left out.
//   gap_analysis FILE
#include <algorithm>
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
    if (first < 0) return 0;
    std::printf("sound %.2f %.2f\n", Ms(first), Ms(last));

    const auto step = [s](long i) {
        return std::max(std::abs(s[2 * i] - s[2 * i - 2]), std::abs(s[2 * i + 1] - s[2 * i - 1]));
    };
    constexpr long kBlock = kRate / 1000;
    constexpr long kAround = 10;  // blocks on either side
    std::vector<int> blockMax(static_cast<std::size_t>(frames / kBlock + 1), 0);
    for (long i = first + 1; i <= last; ++i) blockMax[i / kBlock] = std::max(blockMax[i / kBlock], step(i));
    double worst = 0;
    long worstAt = -1;
    const long edge = kRate / 20;
    for (long i = first + edge; i <= last - edge; ++i) {
        const long b = i / kBlock;
        int around = 0;
        for (long k = std::max(0L, b - kAround); k <= std::min<long>(blockMax.size() - 1, b + kAround); ++k) {
            if (k < b - 1 || k > b + 1) around = std::max(around, blockMax[k]);
        }
        const double ratio = static_cast<double>(step(i)) / std::max(around, 1);
        if (ratio > worst) {
            worst = ratio;
            worstAt = i;
        }
    }
    if (worstAt >= 0) std::printf("step %.2f %.2f\n", worst, Ms(worstAt));
    return 0;
}
