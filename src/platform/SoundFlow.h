#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

namespace rorizu {

// Whether the sound reaching the audio sink keeps up with the time it takes to play. A stream's
// buffer may stay below its mark while the sound goes on unbroken (the device plays what comes and
// never waits for the mark), so "buffering" is told only while less sound than real time comes.
// Nor does the network source's queue fill while it is told: what comes goes on to the sink at once,
// and the queue is empty again after each arrival. What fills is the window of arrivals, so that is
// the fill told: how much of the sound it must hold has come. Written by the sink's streaming
// thread, read by the device's.
class SoundFlow {
public:
    using Clock = std::chrono::steady_clock;
    // How far back the arrivals are counted, and how much of that time they must cover.
    static constexpr std::chrono::milliseconds kWindow{1000};
    static constexpr double kCovered = 0.8;

    void Take(std::chrono::nanoseconds sound, Clock::time_point at = Clock::now())
    {
        std::lock_guard lock(mutex_);
        arrivals_.push_back({at, sound});
        Forget(at);
    }

    bool KeepsUp(Clock::time_point now = Clock::now()) { return FillPercent(now) >= 100; }

    // The sound that came within the window, in hundredths of what keeping up takes: 100 keeps up.
    int FillPercent(Clock::time_point now = Clock::now())
    {
        std::lock_guard lock(mutex_);
        Forget(now);
        std::chrono::nanoseconds sound{0};
        for (const Arrival& arrival : arrivals_) sound += arrival.sound;
        const auto needed = std::chrono::duration_cast<std::chrono::nanoseconds>(kWindow * kCovered);
        return sound >= needed ? 100 : static_cast<int>(sound.count() * 100 / needed.count());
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        arrivals_.clear();
    }

private:
    struct Arrival {
        Clock::time_point at;
        std::chrono::nanoseconds sound;
    };
    void Forget(Clock::time_point now)
    {
        while (!arrivals_.empty() && now - arrivals_.front().at > kWindow) arrivals_.pop_front();
    }

    std::mutex mutex_;
    std::deque<Arrival> arrivals_;
};

}  // namespace rorizu
