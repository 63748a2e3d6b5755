#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/CrossThreadCallback.h"

namespace rorizu {

// Tells the device's news at a moment set ahead: when a track that ends inside its file is due to
// end. Nothing in the stream marks that moment, and the tick, between its runs, would let the next
// track be heard for as long as it waits.
class TrackEndAlarm {
public:
    using Clock = std::chrono::steady_clock;

    explicit TrackEndAlarm(CrossThreadCallback& news);
    ~TrackEndAlarm();
    TrackEndAlarm(const TrackEndAlarm&) = delete;
    TrackEndAlarm& operator=(const TrackEndAlarm&) = delete;

    // Tells the news once at `at`, in place of any moment set before.
    void Set(Clock::time_point at);
    void Clear();

private:
    void Run();

    CrossThreadCallback& news_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> due_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace rorizu
