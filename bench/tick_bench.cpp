#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "PlayerFixture.h"
#include "app/PlayerApplication.h"
#include "platform/GstMediaDevice.h"
#include "platform/PulseWaveVolume.h"
#include "playback/PlaybackTick.h"
#include "playback/TrackLoading.h"
#include "ui/Unit1.h"

// What one run of Timer1Timer costs while a track plays, the tick the player runs ~64 times a
// second for as long as it plays: on the fake device with plain-field views (the rules alone), on the
// fake device with the real main window (labels and thumbs, with the repaint they cause), and on the
// GStreamer device playing an MP3 (every tick drains the bus and asks the pipeline its position).

namespace {

using namespace std::chrono_literals;
constexpr std::int32_t kTickMs = 16;
// Long enough that no run reaches the end of the track.
constexpr std::int32_t kLongTrackMs = 2'000'000'000;

using rorizu::bench::Fixture;

void BM_TickFakeDevice(benchmark::State& state)
{
    rorizu::test::PlayerFixture f;
    f.device.AddMedium("/music/Artist - Song.mp3", {kLongTrackMs, 0, 0});
    rorizu::OpenFileCommand(f.player, "/music/Artist - Song.mp3");
    for (auto _ : state) {
        f.device.Advance(kTickMs);
        rorizu::Timer1Timer(f.player);
    }
    if (f.device.Mode() != rorizu::MediaMode::Playing) state.SkipWithError("not playing");
}

void BM_TickRealWindow(benchmark::State& state)
{
    auto device = std::make_unique<rorizu::test::FakeMediaDevice>();
    auto& fake = *device;
    rorizu::PlatformParts parts;
    parts.device = std::move(device);
    parts.volume = std::make_unique<rorizu::test::FakeWaveVolume>();
    parts.cd = std::make_unique<rorizu::test::FakeCdSender>();
    rorizu::PlayerApplication app(std::move(parts));
    app.Form1->Timer1->OnTimer = {};  // the benchmark is the only one to tick
    app.Form1->show();
    fake.AddMedium("/music/Artist - Song.mp3", {kLongTrackMs, 0, 0});
    auto& player = app.controller->player();
    rorizu::OpenFileCommand(player, "/music/Artist - Song.mp3");
    QApplication::processEvents();
    for (auto _ : state) {
        fake.Advance(kTickMs);
        rorizu::Timer1Timer(player);
        // Paints what the tick changed, as the event loop does before the next tick.
        QApplication::processEvents();
    }
    if (fake.Mode() != rorizu::MediaMode::Playing) state.SkipWithError("not playing");
}

// The tick as the player runs it while a 30 s track plays: through the controller, 25 times a
// second of the track, with its one repaint and flush to the window system; the seek thumb moves
// every few ticks, as it does playing the bench's WAV.
void BM_TickWindowAsPlayed(benchmark::State& state)
{
    auto device = std::make_unique<rorizu::test::FakeMediaDevice>();
    auto& fake = *device;
    rorizu::PlatformParts parts;
    parts.device = std::move(device);
    parts.volume = std::make_unique<rorizu::test::FakeWaveVolume>();
    parts.cd = std::make_unique<rorizu::test::FakeCdSender>();
    rorizu::PlayerApplication app(std::move(parts));
    app.Form1->Timer1->OnTimer = {};
    app.Form1->show();
    constexpr std::int32_t kTrackMs = 30'000;
    fake.AddMedium("/music/thirty.wav", {kTrackMs, 0, 0});
    rorizu::OpenFileCommand(app.controller->player(), "/music/thirty.wav");
    QApplication::processEvents();
    std::int32_t at = 0;
    for (auto _ : state) {
        if (at + 40 >= kTrackMs) {
            state.PauseTiming();
            fake.SetPosition(0);
            fake.Play();
            at = 0;
            state.ResumeTiming();
        }
        fake.Advance(40);
        at += 40;
        app.controller->Tick();
        QApplication::processEvents();
    }
    if (fake.Mode() != rorizu::MediaMode::Playing) state.SkipWithError("not playing");
}

void BM_TickGstDevice(benchmark::State& state)
{
    rorizu::bench::RealDevicePlayer<> rig;
    auto& device = rig.device;
    auto& player = rig.player;
    try {
        rorizu::OpenFileCommand(player, Fixture("sixty.mp3"));
    } catch (const rorizu::EMCIDeviceError& e) {
        state.SkipWithError(e.what());
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (device.Position() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    for (auto _ : state) rorizu::Timer1Timer(player);
    if (device.Mode() != rorizu::MediaMode::Playing) state.SkipWithError("the track ended during the run");
    device.Close();
}

BENCHMARK(BM_TickFakeDevice)->Name("Tick/fake-device")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickRealWindow)->Name("Tick/fake-device+window")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWindowAsPlayed)->Name("Tick/fake-device+window-as-played")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickGstDevice)->Name("Tick/gst-device-mp3")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return rorizu::bench::RunWithQtApplication(argc, argv);
}
