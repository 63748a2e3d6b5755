#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "FakeViews.h"
#include "MonitorRecorder.h"
#include "platform/GstMediaDevice.h"
#include "platform/PulseWaveVolume.h"
#include "playback/PlaybackTick.h"
#include "playback/PlaylistCommands.h"

// Where the silence between two tracks goes. A two-entry playlist of tones plays on the GStreamer
// device; the end of the first is watched for every millisecond (the player looks every tick, 16 ms),
// and the tick that sees it is run at once. Reported per transition: the last sound heard to the end
// being seen, the advancing tick, and the tick's end to the next track's first sound, with the time
// each device call in the tick took. The whole-player gap (bench/README.md) adds the wait for the tick.

namespace {

using namespace std::chrono_literals;
using rorizu::test::Clock;

using rorizu::bench::Fixture;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The GStreamer device, with the time spent in each call that changes it added up by name.
class TimedDevice : public rorizu::MediaDevice {
public:
    std::map<std::string, double> spent;

    void Pump() override { device_.Pump(); }
    const std::string& FileName() const override { return device_.FileName(); }
    void SetFileName(std::string path) override { device_.SetFileName(std::move(path)); }
    void SetDisplay(rorizu::DisplayTarget* display) override { device_.SetDisplay(display); }
    void Open() override
    {
        Timed("Open", [&] { device_.Open(); });
    }
    void Close() override
    {
        Timed("Close", [&] { device_.Close(); });
    }
    bool IsOpen() const override { return device_.IsOpen(); }
    void Play() override
    {
        Timed("Play", [&] { device_.Play(); });
    }
    void Stop() override
    {
        Timed("Stop", [&] { device_.Stop(); });
    }
    void Pause() override
    {
        Timed("Pause", [&] { device_.Pause(); });
    }
    std::int32_t Position() override { return device_.Position(); }
    void SetPosition(std::int32_t ms) override
    {
        Timed("SetPosition", [&] { device_.SetPosition(ms); });
    }
    std::int32_t Length() override { return device_.Length(); }
    rorizu::MediaMode Mode() override { return device_.Mode(); }
    void GetDisplayRect(rorizu::DisplayRect& rect) override { device_.GetDisplayRect(rect); }
    void SetDisplayRect(const rorizu::DisplayRect& rect) override { device_.SetDisplayRect(rect); }
    std::optional<std::string> TakeLastError() override { return device_.TakeLastError(); }

private:
    template <typename F>
    void Timed(const char* name, F&& call)
    {
        const auto start = Clock::now();
        call();
        spent[name] += Ms(Clock::now() - start);
    }
    rorizu::GstMediaDevice device_;
};

void BM_Advance(benchmark::State& state)
{
    rorizu::test::MonitorRecorder recorder;
    if (!recorder.error().empty()) {
        state.SkipWithError(recorder.error().c_str());
        return;
    }
    rorizu::bench::RealDevicePlayer<TimedDevice> rig;
    auto& device = rig.device;
    auto& player = rig.player;
    try {
        rorizu::DropFilesCommand(player, {Fixture("gap1.wav"), Fixture("gap2.wav")});
    } catch (const rorizu::EMCIDeviceError& e) {
        state.SkipWithError(e.what());
        return;
    }
    double endSeen = 0, tick = 0, toSound = 0;
    for (auto _ : state) {
        // Close to the end of whichever entry plays, then as the player plays it.
        device.SetPosition(device.Length() - 300);
        device.Play();
        device.spent.clear();
        // The end watched every ms, and the ticks going on as they do while playing. The device
        // takes in its news only when pumped; a tick pumps too, so the end is looked for just before
        // each (a tick that still sees it first advances, and the next entry's end is timed).
        auto nextTick = Clock::now();
        for (;;) {
            device.Pump();
            if (device.Mode() != rorizu::MediaMode::Playing) break;
            if (Clock::now() >= nextTick) {
                rorizu::Timer1Timer(player);
                nextTick += 16ms;
            }
            std::this_thread::sleep_for(1ms);
        }
        const auto seen = Clock::now();
        rorizu::Timer1Timer(player);
        const auto advanced = Clock::now();
        const auto heard = recorder.FirstSoundAfter(seen, 3s);
        if (!heard || device.Mode() != rorizu::MediaMode::Playing) {
            state.SkipWithError("the next entry was not heard");
            break;
        }
        const double total = Ms(*heard - recorder.SoundEndBefore(*heard));
        state.SetIterationTime(total / 1000.0);
        endSeen += Ms(seen - recorder.SoundEndBefore(*heard));
        tick += Ms(advanced - seen);
        toSound += Ms(*heard - advanced);
        for (const auto& [name, ms] : device.spent) state.counters["tick:" + name] += ms;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["end_seen_ms"] = endSeen / n;
    state.counters["tick_ms"] = tick / n;
    state.counters["tick_to_sound_ms"] = toSound / n;
    for (auto& [name, counter] : state.counters) {
        if (name.rfind("tick:", 0) == 0) counter = counter.value / n;
    }
}

BENCHMARK(BM_Advance)->Name("Advance/wav-to-wav")->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
