#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "RunQueue.h"

namespace rorizu::test {

// Whether the user-interface thread keeps answering. A thread of its own posts a queued call to the
// application every few milliseconds and notes how long each waits before the event loop runs it:
// a handler that blocks the thread shows as a call that waits as long. A call still waiting when the
// watch ends counts with its age so far, so a thread that never comes back is seen too; one stuck
// for far longer than any test takes ends the process with a message, not with ctest's time-out.
//
// A machine busy with other work holds a thread that could run off its core for a while: that time
// (the kernel's run-queue delay of the watched thread) is the machine's, not the thread's, and is
// left out of each wait. A handler that blocks or works for long still counts in full.
class Watchdog {
public:
    static constexpr std::chrono::milliseconds kAnswerBound{500};
    // How the watch asks the thread it watches: `answered` is to run once that thread has answered,
    // on any thread. Called on the watch's own thread, which it must not hold up.
    using Ask = std::function<void(std::function<void()> answered)>;

    // Watches this process's user-interface thread; made on that thread.
    Watchdog() : Watchdog(AskTheApplication, ::getpid(), ::gettid()) {}
    // Watches whatever `ask` reaches: another process's user-interface thread, over the bus, whose
    // waits for a core are read when its process is given (its main thread).
    explicit Watchdog(Ask ask, pid_t process = 0) : Watchdog(std::move(ask), process, process) {}
    ~Watchdog() { Stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The longest a queued call waited, including one still waiting now.
    std::chrono::milliseconds Longest()
    {
        std::lock_guard lock(mutex_);
        return std::max(longest_, OutstandingAge());
    }

    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        // The last call may still be queued; it must find nothing of ours once it runs.
        QCoreApplication::processEvents();
        std::lock_guard lock(mutex_);
        longest_ = std::max(longest_, OutstandingAge());
    }

private:
    struct Watched {
        pid_t process;
        pid_t thread;
    };
    Watchdog(Ask ask, pid_t process, pid_t thread)
        : watched_{process, thread}, ask_(std::move(ask)), thread_([this] { Run(); })
    {}

    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPostEvery{20};
    static constexpr std::chrono::seconds kHang{90};

    std::chrono::nanoseconds RunQueueDelay() const
    {
        return watched_.thread > 0 ? test::RunQueueDelay(watched_.process, watched_.thread)
                                   : std::chrono::nanoseconds(0);
    }

    std::chrono::milliseconds OutstandingAge() const
    {
        if (!outstanding_) return std::chrono::milliseconds(0);
        const auto age = Clock::now() - postedAt_ - (RunQueueDelay() - delayAtPost_);
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(age));
    }

    static void AskTheApplication(std::function<void()> answered)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(answered), Qt::QueuedConnection);
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!outstanding_) {
                // One call at a time: the next is posted once the last has run, so the age of the
                // one outstanding is the time the thread has not answered.
                outstanding_ = true;
                postedAt_ = Clock::now();
                delayAtPost_ = RunQueueDelay();
                const auto token = alive_;
                lock.unlock();
                ask_([this, token] {
                    if (!token->load()) return;
                    std::lock_guard answered(mutex_);
                    longest_ = std::max(longest_, OutstandingAge());
                    outstanding_ = false;
                });
                lock.lock();
            } else if (OutstandingAge() > kHang) {
                std::fprintf(stderr, "Watchdog: the user-interface thread has not answered for %lld s\n",
                             static_cast<long long>(kHang.count()));
                std::abort();
            }
            wake_.wait_for(lock, kPostEvery);
        }
        alive_->store(false);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool outstanding_ = false;
    Clock::time_point postedAt_;
    std::chrono::nanoseconds delayAtPost_{0};
    const Watched watched_;
    std::chrono::milliseconds longest_{0};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    // Destroyed before what the answers touch: an asker with a thread of its own ends while the
    // watch it answers into is still whole.
    Ask ask_;
    std::thread thread_;
};

}  // namespace rorizu::test
