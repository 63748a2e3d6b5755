#pragma once
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "FakeViews.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"
#include "platform/PulseWaveVolume.h"
#include "playback/Player.h"

// What the benchmarks share: where the test media are, the player's rules over a real device, and a
// main that makes the Qt application before the benchmarks run.

namespace rorizu::bench {

using test::Fixture;

// The player's rules over a real device and the real system volume, with plain-field windows.
template <typename Device = GstMediaDevice>
struct RealDevicePlayer {
    RealDevicePlayer() { state.ZoomPercent = 100; }

    PlayerState state;
    Device device;
    PositionStore store;
    Playlist playlist;
    PulseWaveVolume volume;
    test::FakeMainWindow window;
    test::FakeDisplayWindow display;
    Player player{state, device, store, playlist, volume, window, display, nullptr};
};

// For benchmarks that need widgets: on Qt's offscreen platform unless another is asked for.
inline int RunWithQtApplication(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace rorizu::bench
