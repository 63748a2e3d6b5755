#include "platform/TrackEndAlarm.h"

#include <pthread.h>

namespace rorizu {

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
        sooner = !due_ || at < *due_;
        due_ = at;
    }
    // Every tick sets or clears it. The thread wakes at the moment it waits for anyway and then
    // looks again: only a moment that comes sooner needs it woken now.
    if (sooner) changed_.notify_all();
}

void TrackEndAlarm::Clear()
{
    std::lock_guard lock(mutex_);
    due_.reset();
}

void TrackEndAlarm::Run()
{
    // Named, so that a look at the process's threads (top -H, the tests' count of how long a busy
    // machine held a thread off a core) tells it apart.
    pthread_setname_np(pthread_self(), "rorizu-trackend");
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
