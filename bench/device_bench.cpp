#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "platform/GstMediaDevice.h"

// What the tick and the loads pay for the GStreamer device: an open of each format on a reused
// device, and one position read while an MP3 plays.

namespace {

using namespace std::chrono_literals;

using rorizu::bench::Fixture;

rorizu::GstMediaDevice& Device()
{
    // One device for the whole run, as the player keeps one: the first open pays for loading plugins.
    static rorizu::GstMediaDevice device;
    return device;
}

void BM_Open(benchmark::State& state, const std::string& name)
{
    auto& device = Device();
    device.SetFileName(Fixture(name));
    try {
        device.Open();  // warm: plugins for this format loaded
    } catch (const rorizu::EMCIDeviceError& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        device.SetFileName(Fixture(name));
        device.Open();
    }
    device.Close();
}

void BM_PositionWhilePlaying(benchmark::State& state)
{
    auto& device = Device();
    device.SetFileName(Fixture("vbr.mp3"));
    try {
        device.Open();
    } catch (const rorizu::EMCIDeviceError& e) {
        state.SkipWithError(e.what());
        return;
    }
    device.Play();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (device.Position() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    for (auto _ : state) benchmark::DoNotOptimize(device.Position());
    if (device.Mode() != rorizu::MediaMode::Playing) state.SkipWithError("the track ended during the run");
    device.Close();
}

const bool registered = [] {
    for (const char* name : {"tone.wav", "cbr.mp3", "vbr.mp3", "vbr-xing.mp3", "tone.wma", "video.wmv", "notes.mid"}) {
        benchmark::RegisterBenchmark(("Open/" + std::string(name)).c_str(), BM_Open, std::string(name))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("PositionWhilePlaying/vbr.mp3", BM_PositionWhilePlaying)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
