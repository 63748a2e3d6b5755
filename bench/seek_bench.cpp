#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "FakeViews.h"
#include "MonitorRecorder.h"
#include "platform/GstMediaDevice.h"
#include "platform/PulseWaveVolume.h"
#include "playback/Sliders.h"
#include "playback/TrackLoading.h"

// A seek as the user makes it, on a playing MP3, from the moment of the release of the seek thumb
// (or of the click on the seek track) to the first sample of the new place heard in the sound
// server's output. The output is the null sink's monitor, recorded in this process, so both ends are
// read on one clock; the figure includes the server's own output latency, as a listener hears it.
// The MP3 (seek.mp3) alternates 5 s of a quiet tone with 5 s of a loud one (a third and under 1 %
// of full scale): every seek goes from a
// quiet place to a loud one, so the new place cannot be taken for the old.

namespace {

using namespace std::chrono_literals;
using rorizu::test::Clock;
using rorizu::test::MonitorRecorder;

using rorizu::bench::Fixture;

constexpr std::int32_t kBlockMs = 5000;

// A place in the middle of a quiet (even) or loud (odd) block.
std::int32_t PlaceIn(int block)
{
    return block * kBlockMs + kBlockMs / 2;
}

enum class Gesture { ThumbRelease, TrackClick };

// Moves a playing player to `ms` by the gesture; returns the moment the gesture's last event came.
Clock::time_point SeekBy(Gesture gesture, rorizu::bench::RealDevicePlayer<>& rig, std::int32_t ms, bool wait)
{
    auto& player = rig.player;
    const int left = rorizu::SeekThumbLeftFor(ms, rig.store.Max());
    if (gesture == Gesture::TrackClick) {
        rig.window.cursorScreenX = rig.window.left + 8 + left;
        const auto clicked = Clock::now();
        rorizu::SeekTrackClick(player);
        return clicked;
    }
    rorizu::SyncSeekThumb(player);
    rorizu::SeekThumbDown(player);
    if (wait) std::this_thread::sleep_for(100ms);  // a hand takes longer than this to drag
    rorizu::SeekThumbMove(player, left - rig.window.seekThumbLeft + rig.state.ThumbGrabOffset);
    const auto released = Clock::now();
    rorizu::SeekThumbUp(player);
    return released;
}

void BM_Seek(benchmark::State& state, Gesture gesture)
{
    MonitorRecorder recorder;
    if (!recorder.error().empty()) {
        state.SkipWithError(recorder.error().c_str());
        return;
    }
    rorizu::bench::RealDevicePlayer<> rig;
    try {
        rorizu::OpenFileCommand(rig.player, Fixture("seek.mp3"));
    } catch (const rorizu::EMCIDeviceError& e) {
        state.SkipWithError(e.what());
        return;
    }
    // Seeks are timed once the track is heard: the first sound of a new stream on a sound server
    // at rest comes late by itself (the null sink wakes up with a long latency, over a second here),
    // and a seek before that only measures the same wait.
    const auto opened = Clock::now();
    if (!recorder.FirstSoundAfter(opened, 5s)) {
        state.SkipWithError("the track was not heard within 5 s of the open");
        return;
    }
    std::this_thread::sleep_for(1s);
    int run = 0;
    std::vector<double> runs;
    for (auto _ : state) {
        // Back to a quiet place (untimed), until nothing loud has been heard for a while.
        SeekBy(Gesture::ThumbRelease, rig, PlaceIn(2 * (run % 5)), false);
        const auto quietFrom = Clock::now();
        while (Clock::now() - recorder.LastLoudSound() < 150ms && Clock::now() - quietFrom < 3s)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(50ms);
        // The timed seek, into a loud place that differs each time.
        const auto done = SeekBy(gesture, rig, PlaceIn(2 * (run % 5) + 1 + 2 * ((run / 5) % 2)), true);
        ++run;
        const auto heard = recorder.FirstLoudSoundAfter(done, 3s);
        if (!heard) {
            const std::string why = "no sound of the new place within 3 s (device mode " +
                                    std::to_string(static_cast<int>(rig.device.Mode())) + ", position " +
                                    std::to_string(rig.device.Position()) + " ms)";
            state.SkipWithError(why.c_str());
            break;
        }
        runs.push_back(std::chrono::duration<double>(*heard - done).count());
        state.SetIterationTime(runs.back());
        std::this_thread::sleep_for(200ms);
    }
    // Every run on its own, for the table's median and worst run.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        state.counters["run_" + std::to_string(100 + i).substr(1)] = runs[i] * 1000.0;
    }
    rig.device.Close();
}

BENCHMARK_CAPTURE(BM_Seek, release, Gesture::ThumbRelease)
    ->Name("Seek/thumb-release-to-sound-mp3")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Seek, click, Gesture::TrackClick)
    ->Name("Seek/track-click-to-sound-mp3")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
