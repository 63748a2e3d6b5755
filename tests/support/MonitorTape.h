#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MonitorCapture.h"

// Every sample the sound server's monitor carries, kept in order (the left channel at 44.1 kHz),
// and what a tape of pure tones says: where its sound begins, where its pitch changes, how long its
// longest silence inside lasts. Read by sample count, so that where a tone changes is known to the
// sample, whatever the machine's load did to when the buffers arrived.
namespace rorizu::test {

class MonitorTape {
public:
    static constexpr int kRate = 44100;

    MonitorTape()
        : capture_({std::chrono::milliseconds(200), std::chrono::milliseconds(10)},
                   [this](const CapturedBuffer& b) { Take(b); })
    {}
    MonitorTape(const MonitorTape&) = delete;
    MonitorTape& operator=(const MonitorTape&) = delete;

    const std::string& error() const { return capture_.error(); }

    // Waits until the recording runs (its first tenth of a second is in), so that no sound played
    // after this returns begins before the tape does.
    bool WaitUntilRecording() { return capture_.WaitUntilRecording(kRate / 10); }

    std::vector<std::int16_t> Samples()
    {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    // Whether the recording lost samples once sound had begun: its sample count is then no clock.
    bool LostSamples() const { return lost_; }

    // The first sample above `level`, from `from` on.
    static std::optional<std::size_t> FirstLoud(const std::vector<std::int16_t>& s, std::size_t from = 0,
                                                int level = 2000)
    {
        for (std::size_t i = from; i < s.size(); ++i)
            if (std::abs(s[i]) > level) return i;
        return std::nullopt;
    }

    // The last sample above `level`.
    static std::optional<std::size_t> LastLoud(const std::vector<std::int16_t>& s, int level = 2000)
    {
        for (std::size_t i = s.size(); i-- > 0;)
            if (std::abs(s[i]) > level) return i;
        return std::nullopt;
    }

    // The frequency of a pure tone around sample `at`, from the upward zero crossings within `span`
    // samples of it; 0 where there are fewer than two.
    static double PitchAt(const std::vector<std::int16_t>& s, std::size_t at, std::size_t span = 441)
    {
        std::optional<std::size_t> first, last;
        int crossings = 0;
        for (std::size_t i = at + 1; i < std::min(s.size(), at + span); ++i) {
            if (s[i - 1] < 0 && s[i] >= 0) {
                if (!first) first = i;
                last = i;
                ++crossings;
            }
        }
        if (crossings < 2) return 0;
        return static_cast<double>(crossings - 1) * kRate / static_cast<double>(*last - *first);
    }

    // Where a tone of `after` Hz begins, searched from `from` on: the first upward zero crossing from
    // which every period for `hold` samples is the new tone's (the tones start at their phase 0).
    static std::optional<std::size_t> ToneStart(const std::vector<std::int16_t>& s, std::size_t from, double after,
                                                std::size_t hold = 441)
    {
        const double period = kRate / after;
        std::vector<std::size_t> ups;
        for (std::size_t i = std::max<std::size_t>(from, 1); i < s.size(); ++i)
            if (s[i - 1] < 0 && s[i] >= 0) ups.push_back(i);
        for (std::size_t k = 0; k + 1 < ups.size(); ++k) {
            bool holds = true;
            std::size_t j = k;
            for (; j + 1 < ups.size() && ups[j] < ups[k] + hold; ++j) {
                const double p = static_cast<double>(ups[j + 1] - ups[j]);
                if (std::abs(p - period) > period * 0.15) {
                    holds = false;
                    break;
                }
            }
            if (holds && j > k) return ups[k];
        }
        return std::nullopt;
    }

    // The longest run of samples at or below `level` between `from` and `to`.
    static std::size_t LongestQuiet(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to,
                                    int level = 200)
    {
        std::size_t longest = 0, run = 0;
        for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
            run = std::abs(s[i]) <= level ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }

    static double Ms(std::size_t samples) { return samples * 1000.0 / kRate; }

private:
    void Take(const CapturedBuffer& buffer)
    {
        std::lock_guard lock(mutex_);
        if (buffer.discontinuous && !samples_.empty() && FirstLoud(samples_)) lost_ = true;
        for (std::size_t i = 0; i < buffer.Frames(); ++i) samples_.push_back(buffer.Left(i));
    }

    std::atomic<bool> lost_{false};
    std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    // Last: its thread stops before what it feeds goes.
    MonitorCapture capture_;
};

}  // namespace rorizu::test
