#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "FakeViews.h"
#include "MonitorRecorder.h"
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
using rorizu::test::Clock;
using rorizu::test::MonitorRecorder;

using rorizu::bench::Fixture;

void BM_SeekRelease(benchmark::State& state)
{
    MonitorRecorder recorder;
    if (!recorder.error().empty()) {
        state.SkipWithError(recorder.error().c_str());
        return;
    }
    rorizu::bench::RealDevicePlayer<> rig;
    auto& [playerState, device, store, playlist, volume, window, display, player] = rig;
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
            // Seen here: the device says it plays, but its position stays at the target and the
            // output stays silent.
            const std::string why = "no sound within 3 s of a release (device mode " +
                                    std::to_string(static_cast<int>(device.Mode())) + ", position " +
                                    std::to_string(device.Position()) + " ms, target " +
                                    std::to_string(store.Position()) + " ms)";
            state.SkipWithError(why.c_str());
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
