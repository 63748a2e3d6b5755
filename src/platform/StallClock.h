#pragma once
#include <chrono>

namespace rorizu {

// How long the process's other threads have stood still: the caller waits on them and asks. A
// pipeline stuck for good (a read from a file system that never answers) uses no processor time;
// one on a machine busy with other work still gets its share, however small, so a wait bounded by
// this tells the two apart where a bound on the wall clock cannot.
class StallClock {
public:
    // The others have worked in a window of `window` when they used at least `work` of processor
    // time in it.
    StallClock(std::chrono::milliseconds window, std::chrono::milliseconds work);

    // How long since the end of the last window in which the others worked (from construction at
    // first). Call it from the waiting thread, whose own time is not counted.
    std::chrono::steady_clock::duration StillFor();

private:
    const std::chrono::milliseconds window_;
    const std::chrono::nanoseconds work_;
    std::chrono::steady_clock::time_point windowStart_;
    std::chrono::nanoseconds othersAtWindowStart_;
    std::chrono::steady_clock::time_point lastWorked_;
};

}  // namespace rorizu
