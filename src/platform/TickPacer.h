#pragma once

namespace rorizu {

// How often the playback tick really runs. The tick's timer asks for 1 ms, but no tick comes faster
// than a screen refresh (~15.6 ms, 64 a second): a faster one shows nothing more and costs a core
// percent or two in wake-ups. While nothing moves (no track playing, no scan button or thumb held)
// ten ticks a second still follow outside volume changes within 0.1 s.
struct TickPacer {
    static constexpr int kBusyIntervalMs = 16;
    static constexpr int kIdleIntervalMs = 100;
    static int IntervalMs(bool somethingMoves) { return somethingMoves ? kBusyIntervalMs : kIdleIntervalMs; }
};

}  // namespace rorizu
