/*
 * Compares the other threads' processor time between polls at least a window apart; a late poll
 * judges the whole longer stretch.
 */
#include "platform/StallClock.h"

#include <ctime>

namespace rorizu {

namespace {

std::chrono::nanoseconds CpuTime(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The process's processor time less the calling thread's own.
std::chrono::nanoseconds OthersCpuTime()
{
    return CpuTime(CLOCK_PROCESS_CPUTIME_ID) - CpuTime(CLOCK_THREAD_CPUTIME_ID);
}

}  // namespace

// Construct it on the polling thread: the baseline leaves out the constructing thread's time,
// StillFor its caller's.
StallClock::StallClock(std::chrono::milliseconds window, std::chrono::milliseconds work)
    : window_(window), work_(work), windowStart_(std::chrono::steady_clock::now()),
      othersAtWindowStart_(OthersCpuTime()), lastWorked_(windowStart_)
{}

std::chrono::steady_clock::duration StallClock::StillFor()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - windowStart_ >= window_) {
        const auto others = OthersCpuTime();
        // With a window of 1000 ms and work of 50, a first poll at 1200 ms returns 0 if 60 were
        // used, 1200 if 40.
        if (others - othersAtWindowStart_ >= work_) lastWorked_ = now;
        windowStart_ = now;
        othersAtWindowStart_ = others;
    }
    return now - lastWorked_;
}

}  // namespace rorizu
