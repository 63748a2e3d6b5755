#pragma once

namespace rorizu {

// How often the playback tick really runs. The tick's timer asks for 1 ms, but no tick comes faster
// than a screen refresh (~15.6 ms, 64 a second), and only while the user's hands move something (a
// scan button or a thumb held): a faster one shows nothing more and costs a core percent or two in
// wake-ups. While nothing but playback moves, 25 ticks a second keep the time code running as
// smoothly as film does, at less than half the cost. While nothing moves at all, a player changes
// only through the user's input, the end of a track or an outside volume change, and each of those
// asks for a tick of its own at once: the timer then only checks once a second.
struct TickPacer {
    static constexpr int kBusyIntervalMs = 16;
    static constexpr int kPlaybackIntervalMs = 40;
    static constexpr int kIdleIntervalMs = 1000;
    static int IntervalMs(bool somethingMoves, bool onlyPlayback = false)
    {
        if (!somethingMoves) return kIdleIntervalMs;
        return onlyPlayback ? kPlaybackIntervalMs : kBusyIntervalMs;
    }
};

}  // namespace rorizu
