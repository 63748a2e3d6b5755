#pragma once
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Records the sound server's output (the monitor of the default sink) in this process, so that what
// a test or a benchmark does and what is heard are read on one clock.

namespace rorizu::test {

using Clock = std::chrono::steady_clock;

struct GstObjectDeleter {
    void operator()(gpointer p) const { gst_object_unref(p); }
};

// Keeps, for the latest sound heard, when its first sample was captured, and when the last sound was.
class MonitorRecorder {
public:
    // `buffered` is how long a recording may wait to be taken in before samples are lost: short for
    // the capture times to be close to the sound's, long for every sample to be kept on a busy machine.
    explicit MonitorRecorder(std::chrono::milliseconds buffered = std::chrono::milliseconds(20))
    {
        gst_init(nullptr, nullptr);
        GError* error = nullptr;
        const std::string source =
            "pulsesrc device=@DEFAULT_MONITOR@ buffer-time=" + std::to_string(buffered.count() * 1000) +
            " latency-time=5000 do-timestamp=true ! ";
        pipeline_.reset(gst_parse_launch(
            (source + "audio/x-raw,format=S16LE,rate=44100,channels=2 ! appsink name=sink sync=false max-buffers=0")
                .c_str(),
            &error));
        if (!pipeline_) {
            error_ = error ? error->message : "no recording pipeline";
            if (error) g_error_free(error);
            return;
        }
        sink_.reset(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "sink"));
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            error_ = "the monitor cannot be recorded";
            return;
        }
        thread_ = std::thread([this] { Pull(); });
    }
    ~MonitorRecorder()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    }

    const std::string& error() const { return error_; }
    // When the monitor last carried sound.
    Clock::time_point LastSound()
    {
        std::lock_guard lock(mutex_);
        return segments_.empty() ? Clock::time_point{} : segments_.back().end;
    }
    // The capture time of the first sample of a sound that began after `after`, waiting up to `bound`.
    std::optional<Clock::time_point> FirstSoundAfter(Clock::time_point after, std::chrono::milliseconds bound)
    {
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                for (const auto& segment : segments_) {
                    if (segment.start >= after) return segment.start;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    // The capture time of the first loud sample (either channel above `kLoud`) that came after
    // `after`, waiting up to `bound`: a sound that a quieter one before it cannot be taken for.
    std::optional<Clock::time_point> FirstLoudSoundAfter(Clock::time_point after, std::chrono::milliseconds bound)
    {
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                for (const auto& onset : loudOnsets_) {
                    if (onset >= after) return onset;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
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

    void Pull()
    {
        std::size_t silentFrames = kSilentFrames;
        while (!stop_) {
            GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_.get()), 20 * GST_MSECOND);
            const auto arrived = Clock::now();
            if (!sample) continue;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto* s = reinterpret_cast<const std::int16_t*>(map.data);
                const std::size_t frames = map.size / 4;
                std::lock_guard lock(mutex_);
                for (std::size_t i = 0; i < frames; ++i) {
                    // The last frame of a buffer was captured as it arrived; the ones before, earlier.
                    const auto at = arrived - std::chrono::microseconds((frames - i) * 1'000'000 / 44100);
                    if (std::abs(s[2 * i]) > kLoud || std::abs(s[2 * i + 1]) > kLoud) {
                        if (at - lastLoud_ > std::chrono::milliseconds(50)) loudOnsets_.push_back(at);
                        lastLoud_ = at;
                    }
                    silent_.Take(at, s[2 * i], s[2 * i + 1]);
                    quiet_.Take(at, s[2 * i], s[2 * i + 1]);
                    if (std::abs(s[2 * i]) <= kThreshold && std::abs(s[2 * i + 1]) <= kThreshold) {
                        ++silentFrames;
                        continue;
                    }
                    if (silentFrames >= kSilentFrames) segments_.push_back({at, at});
                    segments_.back().end = at;
                    silentFrames = 0;
                }
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }

    static constexpr int kThreshold = 64;
    static constexpr int kLoud = 8000;                // a quarter of full scale
    static constexpr std::size_t kSilentFrames = 88;  // 2 ms
    std::unique_ptr<GstElement, GstObjectDeleter> pipeline_;
    std::unique_ptr<GstElement, GstObjectDeleter> sink_;
    std::string error_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Segment> segments_;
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
};

}  // namespace rorizu::test
