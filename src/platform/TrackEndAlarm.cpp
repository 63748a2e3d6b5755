#include "platform/TrackEndAlarm.h"

namespace rorizu {

namespace {

// The tick reckons a track's end from the position, read in whole milliseconds at a moment that
// jitters: from tick to tick the same end comes a millisecond or two sooner or later. A moment
// sooner by less than this is rung at the one the thread already waits for, that much late at
// most, rather than woken for on every other tick.
constexpr auto kSoonerSlack = std::chrono::milliseconds(4);

}  // namespace

TrackEndAlarm::TrackEndAlarm(CrossThreadCallback& news) : news_(news), thread_([this] { Run(); }) {}

TrackEndAlarm::~TrackEndAlarm()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TrackEndAlarm::Set(Clock::time_point at)
{
    bool sooner = false;
    {
        std::lock_guard lock(mutex_);
        sooner = !due_ || at + kSoonerSlack < *due_;
        due_ = at;
    }
    // Every tick sets or clears it. The thread wakes at the moment it waits for anyway and then
    // looks again: only a moment that comes sooner (by more than the slack) needs it woken now.
    if (sooner) changed_.notify_all();
}

void TrackEndAlarm::Clear()
{
    std::lock_guard lock(mutex_);
    due_.reset();
}

void TrackEndAlarm::Run()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!due_) {
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point due = *due_;
        if (changed_.wait_until(lock, due, [&] { return stop_ || due_ != due; })) continue;
        due_.reset();
        // Told with no lock of ours held: the news may call back in.
        lock.unlock();
        news_.Call();
        lock.lock();
    }
}

}  // namespace rorizu
