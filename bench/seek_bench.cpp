#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "FakeViews.h"
#include "platform/GstMediaDevice.h"
#include "platform/PulseWaveVolume.h"
#include "playback/Sliders.h"
#include "playback/TrackLoading.h"

// A seek as the user makes it: the seek thumb is pressed on a playing MP3 (the device stops),
// dragged, and released; the time runs from the release to the first sample of the new position
// heard in the sound server's output. The output is the null sink's monitor, recorded in this
// process, so both ends are read on one clock. The sink renders in blocks, so the figure includes up
// to one block of the server's own latency, as a listener would hear it.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Fixture(const std::string& name)
{
    const char* dir = std::getenv("RORIZU_FIXTURES");
    return std::string(dir && *dir ? dir : RORIZU_FIXTURES_DIR) + "/" + name;
}

struct GstObjectDeleter {
    void operator()(gpointer p) const { gst_object_unref(p); }
};

// Records the monitor of the default sink and keeps, for the latest sound it heard, when its first
// sample was captured.
class MonitorRecorder {
public:
    MonitorRecorder()
    {
        gst_init(nullptr, nullptr);
        GError* error = nullptr;
        pipeline_.reset(gst_parse_launch(
            "pulsesrc device=@DEFAULT_MONITOR@ buffer-time=20000 latency-time=5000 do-timestamp=true ! "
            "audio/x-raw,format=S16LE,rate=44100,channels=2 ! appsink name=sink sync=false max-buffers=0",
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
    // When the monitor last carried sound, and since when it has been silent.
    Clock::time_point LastSound()
    {
        std::lock_guard lock(mutex_);
        return lastSound_;
    }
    // The capture time of the first sample of sound after `after`, waiting up to `bound`.
    std::optional<Clock::time_point> FirstSoundAfter(Clock::time_point after, std::chrono::milliseconds bound)
    {
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                if (onsetValid_ && onset_ >= after) return onset_;
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

private:
    void Pull()
    {
        bool silentBefore = true;
        while (!stop_) {
            GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_.get()), 20 * GST_MSECOND);
            const auto arrived = Clock::now();
            if (!sample) continue;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto* s = reinterpret_cast<const std::int16_t*>(map.data);
                const std::size_t frames = map.size / 4;
                std::size_t first = frames, last = frames;
                for (std::size_t i = 0; i < frames; ++i) {
                    if (std::abs(s[2 * i]) > kThreshold || std::abs(s[2 * i + 1]) > kThreshold) {
                        if (first == frames) first = i;
                        last = i;
                    }
                }
                std::lock_guard lock(mutex_);
                // The last frame of a buffer was captured as it arrived; the ones before, earlier.
                auto at = [&](std::size_t i) {
                    return arrived - std::chrono::microseconds((frames - i) * 1'000'000 / 44100);
                };
                if (first != frames) {
                    if (silentBefore) {
                        onset_ = at(first);
                        onsetValid_ = true;
                    }
                    lastSound_ = at(last);
                    silentBefore = frames - last > kSilentFrames;
                } else if (!silentBefore && arrived - lastSound_ > std::chrono::milliseconds(2)) {
                    silentBefore = true;
                }
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }

    static constexpr int kThreshold = 64;
    static constexpr std::size_t kSilentFrames = 88;  // 2 ms
    std::unique_ptr<GstElement, GstObjectDeleter> pipeline_;
    std::unique_ptr<GstElement, GstObjectDeleter> sink_;
    std::string error_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Clock::time_point lastSound_{};
    Clock::time_point onset_{};
    bool onsetValid_ = false;
};

void BM_SeekRelease(benchmark::State& state)
{
    MonitorRecorder recorder;
    if (!recorder.error().empty()) {
        state.SkipWithError(recorder.error().c_str());
        return;
    }
    rorizu::PlayerState playerState;
    playerState.ZoomPercent = 100;
    rorizu::GstMediaDevice device;
    rorizu::PositionStore store;
    rorizu::Playlist playlist;
    rorizu::PulseWaveVolume volume;
    rorizu::test::FakeMainWindow window;
    rorizu::test::FakeDisplayWindow display;
    rorizu::Player player{playerState, device, store, playlist, volume, window, display, nullptr};
    try {
        rorizu::OpenFileCommand(player, Fixture("sixty.mp3"));
    } catch (const rorizu::EMCIDeviceError& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::this_thread::sleep_for(500ms);
    int target = 0;
    for (auto _ : state) {
        // Press: the device stops; wait until the output has been silent a while.
        rorizu::SyncSeekThumb(player);
        rorizu::SeekThumbDown(player);
        const auto pressed = Clock::now();
        while (Clock::now() - recorder.LastSound() < 150ms && Clock::now() - pressed < 3s)
            std::this_thread::sleep_for(5ms);
        // Drag to a place that differs each time (between 20 % and 80 % of the track), then release.
        const int left = rorizu::SeekBarGeometry::kThumbMinLeft + 44 + (target++ * 37) % 132;
        rorizu::SeekThumbMove(player, left - window.seekThumbLeft + playerState.ThumbGrabOffset);
        const auto released = Clock::now();
        rorizu::SeekThumbUp(player);
        const auto heard = recorder.FirstSoundAfter(released, 3s);
        if (!heard) {
            state.SkipWithError("no sound after the release");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*heard - released).count());
        std::this_thread::sleep_for(300ms);  // plays a while from the new place
    }
    device.Close();
}

BENCHMARK(BM_SeekRelease)->Name("Seek/release-to-sound-mp3")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
