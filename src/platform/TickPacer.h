#pragma once

namespace rorizu {

// How often the playback tick really runs. The tick's timer asks for 1 ms, but no tick comes faster
// than a screen refresh (~15.6 ms, 64 a second): a faster one shows nothing more and costs a core
// percent or two in wake-ups. While nothing moves (no track playing, no scan button or thumb held)
// a player changes only through the user's input, the end of a track or an outside volume change,
// and each of those asks for a tick of its own at once: the timer then only checks once a second.
struct TickPacer {
    static constexpr int kBusyIntervalMs = 16;
    static constexpr int kIdleIntervalMs = 1000;
    static int IntervalMs(bool somethingMoves) { return somethingMoves ? kBusyIntervalMs : kIdleIntervalMs; }
};

}  // namespace rorizu
