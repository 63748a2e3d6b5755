#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MonitorCapture.h"

// Records the sound server's output (the monitor of the default sink) in this process, so that what
// a test or a benchmark does and what is heard are read on one clock.

namespace rorizu::test {

// Keeps, for the latest sound heard, when its first sample was captured, and when the last sound was.
class MonitorRecorder {
public:
    // `buffered` is how long a recording may wait to be taken in before samples are lost: short for
    // the capture times to be close to the sound's, long for every sample to be kept on a busy machine.
    explicit MonitorRecorder(std::chrono::milliseconds buffered = std::chrono::milliseconds(20))
        : capture_({buffered, std::chrono::milliseconds(5), true}, [this](const CapturedBuffer& b) { Take(b); })
    {}

    const std::string& error() const { return capture_.error(); }
    // When the monitor last carried sound.
    Clock::time_point LastSound()
    {
        std::lock_guard lock(mutex_);
        return segments_.empty() ? Clock::time_point{} : segments_.back().end;
    }
    // The capture time of the first sample of a sound that began after `after`, waiting up to `bound`.
    std::optional<Clock::time_point> FirstSoundAfter(Clock::time_point after, std::chrono::milliseconds bound)
    {
        return FirstAfter(segments_, &Segment::start, after, bound);
    }
    // The capture time of the first loud sample (either channel above `kLoud`) that came after
    // `after`, waiting up to `bound`: a sound that a quieter one before it cannot be taken for.
    std::optional<Clock::time_point> FirstLoudSoundAfter(Clock::time_point after, std::chrono::milliseconds bound)
    {
        return FirstAfter(loudOnsets_, std::identity{}, after, bound);
    }
    // The capture time of the first sample of a sound that began after `after` and went on without a
    // break for at least `lasting`; none heard so far.
    std::optional<Clock::time_point> FirstSoundLasting(Clock::time_point after, std::chrono::milliseconds lasting)
    {
        std::lock_guard lock(mutex_);
        for (const auto& segment : segments_) {
            if (segment.start >= after && segment.end - segment.start >= lasting) return segment.start;
        }
        return std::nullopt;
    }
    // When the monitor last carried loud sound.
    Clock::time_point LastLoudSound()
    {
        std::lock_guard lock(mutex_);
        return lastLoud_;
    }

    // The end of the sound before the one that began at `start`.
    Clock::time_point SoundEndBefore(Clock::time_point start)
    {
        std::lock_guard lock(mutex_);
        Clock::time_point end{};
        for (const auto& segment : segments_) {
            if (segment.start >= start) break;
            end = segment.end;
        }
        return end;
    }

    // The longest silence, in frames at 44.1 kHz, with sound on both sides, that began after
    // `from` and ended before `to` (capture times).
    std::size_t LongestSilenceWithin(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard lock(mutex_);
        return silent_.LongestWithin(from, to);
    }
    // The same for the frames below a quarter of full scale: a gap in a loud sound, even one that
    // a click inside it splits into silences each too short to tell.
    std::size_t LongestQuietWithin(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard lock(mutex_);
        return quiet_.LongestWithin(from, to);
    }

private:
    struct Segment {
        Clock::time_point start, end;
    };

    // The first of `events` whose time (`when` of it) is at or after `after`, waiting up to `bound`.
    template <class Event, class When>
    std::optional<Clock::time_point> FirstAfter(const std::vector<Event>& events, When when, Clock::time_point after,
                                                std::chrono::milliseconds bound)
    {
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                for (const Event& event : events) {
                    if (std::invoke(when, event) >= after) return std::invoke(when, event);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }

    void Take(const CapturedBuffer& buffer)
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < buffer.Frames(); ++i) {
            const std::int16_t left = buffer.Left(i), right = buffer.Right(i);
            // The last frame of a buffer was captured as it arrived; the ones before, earlier.
            const auto at = buffer.arrived - std::chrono::microseconds((buffer.Frames() - i) * 1'000'000 / 44100);
            if (std::abs(left) > kLoud || std::abs(right) > kLoud) {
                if (at - lastLoud_ > std::chrono::milliseconds(50)) loudOnsets_.push_back(at);
                lastLoud_ = at;
            }
            silent_.Take(at, left, right);
            quiet_.Take(at, left, right);
            if (std::abs(left) <= kThreshold && std::abs(right) <= kThreshold) {
                ++silentFrames_;
                continue;
            }
            if (silentFrames_ >= kSilentFrames) segments_.push_back({at, at});
            segments_.back().end = at;
            silentFrames_ = 0;
        }
    }

    static constexpr int kThreshold = 64;
    static constexpr int kLoud = 8000;                // a quarter of full scale
    static constexpr std::size_t kSilentFrames = 88;  // 2 ms
    std::mutex mutex_;
    std::vector<Segment> segments_;
    std::size_t silentFrames_ = kSilentFrames;
    std::vector<Clock::time_point> loudOnsets_;
    // The runs of frames at most `level` on both channels that had louder ones on both sides.
    struct QuietRuns {
        int level;
        struct Run {
            Clock::time_point start, end;
            std::size_t frames;
        };
        std::vector<Run> runs;
        std::size_t frames = 0;
        bool heard = false;
        Clock::time_point start{};

        void Take(Clock::time_point at, std::int16_t left, std::int16_t right)
        {
            if (std::abs(left) <= level && std::abs(right) <= level) {
                if (frames++ == 0) start = at;
                return;
            }
            // A sine crosses zero between two samples now and then: one frame is no silence.
            if (heard && frames > 1) runs.push_back({start, at, frames});
            heard = true;
            frames = 0;
        }
        std::size_t LongestWithin(Clock::time_point from, Clock::time_point to) const
        {
            std::size_t longest = 0;
            for (const Run& run : runs) {
                if (run.start >= from && run.end <= to) longest = std::max(longest, run.frames);
            }
            return longest;
        }
    };
    QuietRuns silent_{kThreshold};
    QuietRuns quiet_{kLoud};
    Clock::time_point lastLoud_{};
    // Last: its thread stops before what it feeds goes.
    MonitorCapture capture_;
};

}  // namespace rorizu::test
