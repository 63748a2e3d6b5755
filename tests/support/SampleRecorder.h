#pragma once
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "MonitorCapture.h"

// Records every frame the sound server plays (the monitor of the default sink), as it was played,
// so that a test can read what was heard sample by sample: a file whose frames count their own
// numbers shows what was skipped or heard twice, a steady tone how long it sounded.

namespace rorizu::test {

struct Frame {
    std::int16_t left = 0, right = 0;
};

class SampleRecorder {
public:
    SampleRecorder()
        : capture_({std::chrono::milliseconds(100), std::chrono::milliseconds(10)},
                   [this](const CapturedBuffer& b) { Take(b); })
    {}
    SampleRecorder(const SampleRecorder&) = delete;
    SampleRecorder& operator=(const SampleRecorder&) = delete;

    const std::string& error() const { return capture_.error(); }

    // How many frames have been recorded so far.
    std::size_t FrameCount()
    {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }

    std::vector<Frame> Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    void Take(const CapturedBuffer& buffer)
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < buffer.Frames(); ++i) frames_.push_back({buffer.Left(i), buffer.Right(i)});
    }

    std::mutex mutex_;
    std::vector<Frame> frames_;
    // Last: its thread stops before what it feeds goes.
    MonitorCapture capture_;
};

// The frame numbers a counting file played, in the order heard; silence (every sample 0) left out,
// which leaves out the file's frame 0 as well.
inline std::vector<std::uint32_t> CountsHeard(const std::vector<Frame>& frames)
{
    std::vector<std::uint32_t> counts;
    for (const Frame& f : frames) {
        if (f.left == 0 && f.right == 0) continue;
        counts.push_back(static_cast<std::uint16_t>(f.left) |
                         (std::uint32_t{static_cast<std::uint16_t>(f.right)} << 16));
    }
    return counts;
}

// Where the counts heard do not follow one another: each jump's frames skipped (above 0) or heard
// again (below 0).
inline std::vector<std::int64_t> CountJumps(const std::vector<std::uint32_t>& counts)
{
    std::vector<std::int64_t> jumps;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        const std::int64_t step = std::int64_t{counts[i]} - std::int64_t{counts[i - 1]};
        if (step != 1) jumps.push_back(step - 1);
    }
    return jumps;
}

// The jumps in the counts heard across a silence of at least `gapFrames` (a pause), and, apart,
// those with none between (a glitch of a busy machine, not the pause's).
struct CountJumpsByGap {
    std::vector<std::int64_t> acrossSilence, inSound;
};
inline CountJumpsByGap CountJumpsAcrossSilence(const std::vector<Frame>& frames, std::size_t gapFrames)
{
    CountJumpsByGap jumps;
    std::int64_t last = -1;
    std::size_t lastAt = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (f.left == 0 && f.right == 0) continue;
        const std::int64_t count =
            static_cast<std::uint16_t>(f.left) | (std::int64_t{static_cast<std::uint16_t>(f.right)} << 16);
        if (last >= 0 && count != last + 1) {
            (i - lastAt > gapFrames ? jumps.acrossSilence : jumps.inSound).push_back(count - last - 1);
        }
        last = count;
        lastAt = i;
    }
    return jumps;
}

// Where a steady tone of `hz` breaks off in the middle of its sound (a sample that does not follow
// from the two before it): a glitch of a busy machine. The edges of its silences are left out.
inline int ToneBreaks(const std::vector<Frame>& frames, double hz)
{
    constexpr int kQuiet = 64;
    constexpr std::size_t kEdge = 441;
    const double c = 2 * std::cos(2 * 3.14159265358979323846 * hz / 44100);
    std::vector<bool> nearSilence(frames.size(), false);
    std::size_t quietRun = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const bool quiet = std::abs(frames[i].left) <= kQuiet && std::abs(frames[i].right) <= kQuiet;
        quietRun = quiet ? quietRun + 1 : 0;
        if (quietRun == 220) {
            const std::size_t from = i >= 220 + kEdge ? i - 220 - kEdge : 0;
            for (std::size_t j = from; j < frames.size() && j <= i + kEdge; ++j) nearSilence[j] = true;
        }
        if (quiet && quietRun >= 220 && i + kEdge < frames.size()) nearSilence[i + kEdge] = true;
    }
    int breaks = 0;
    for (std::size_t n = 2; n < frames.size(); ++n) {
        if (nearSilence[n] || nearSilence[n - 1] || nearSilence[n - 2]) continue;
        const double predicted = c * frames[n - 1].left - frames[n - 2].left;
        if (std::abs(frames[n].left - predicted) > 2000) ++breaks;
    }
    return breaks;
}

// How many frames a tone sounded for: those from its first loud frame to its last, less the
// silences of at least 5 ms between them.
inline std::int64_t FramesSounding(const std::vector<Frame>& frames)
{
    constexpr int kQuiet = 64;
    constexpr std::int64_t kSilence = 220;
    std::int64_t sounding = 0, quietRun = 0;
    bool begun = false;
    for (const Frame& f : frames) {
        const bool quiet = std::abs(f.left) <= kQuiet && std::abs(f.right) <= kQuiet;
        if (!begun) {
            if (quiet) continue;
            begun = true;
        }
        if (quiet) {
            ++quietRun;
            continue;
        }
        // A short quiet run is the tone passing through zero: it sounded all along.
        if (quietRun < kSilence) sounding += quietRun;
        quietRun = 0;
        ++sounding;
    }
    return sounding;
}

}  // namespace rorizu::test
