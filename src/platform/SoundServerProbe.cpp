/*
 * Finds out whether the sound server completes a handshake in time, by running a private libpulse
 * main loop on the calling thread. ServerWatch repeats that probe on a detached thread until an
 * answer other than Answers comes or the watch is destroyed; the two sides meet only in a jointly
 * owned Shared.
 */
#include "platform/SoundServerProbe.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace rorizu {

namespace {

struct MainloopFree {
    void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};

// Unreferencing alone would not close the connection if libpulse still held a reference, so the
// disconnect comes first.
struct ContextRelease {
    void operator()(pa_context* c) const
    {
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};

}  // namespace

ServerAnswer ProbeSoundServer(std::chrono::milliseconds bound)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    std::unique_ptr<pa_mainloop, MainloopFree> mainloop(pa_mainloop_new());
    if (!mainloop) return ServerAnswer::Absent;
    // Declared after the main loop and so destroyed before it: the context uses the loop's API
    // until it is released.
    std::unique_ptr<pa_context, ContextRelease> context(
        pa_context_new(pa_mainloop_get_api(mainloop.get()), "Rorizu Player"));
    if (!context) return ServerAnswer::Absent;
    // Without the no-autospawn flag libpulse might start a server itself, and the probe would
    // change what it measures.
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return ServerAnswer::Absent;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY) return ServerAnswer::Answers;
        if (!PA_CONTEXT_IS_GOOD(state)) return ServerAnswer::Absent;
        // Worked out anew each round, so that many small wakeups cannot stretch the bound. Of a 2
        // s bound with 0.5 s gone, 1,500,000 microseconds are left. The check below also keeps a
        // negative timeout, which means waiting without end, from reaching the loop.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return ServerAnswer::Silent;
        // One round of the loop, sleeping at most until the deadline.
        if (pa_mainloop_prepare(mainloop.get(), static_cast<int>(left.count())) < 0 ||
            pa_mainloop_poll(mainloop.get()) < 0 || pa_mainloop_dispatch(mainloop.get()) < 0) {
            return ServerAnswer::Absent;
        }
    }
}

struct ServerWatch::Shared {
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    std::atomic<bool> silent{false};
};

ServerWatch::ServerWatch(std::chrono::milliseconds bound, std::chrono::milliseconds interval)
    : shared_(std::make_shared<Shared>())
{
    // The thread captures its own reference to Shared and not `this`, so it may outlive the watch.
    std::thread([shared = shared_, bound, interval] {
        for (;;) {
            const ServerAnswer answer = ProbeSoundServer(bound);
            if (answer == ServerAnswer::Silent) shared->silent = true;
            // A server that is not there at all is the output's own error to tell.
            if (answer != ServerAnswer::Answers) return;
            std::unique_lock lock(shared->mutex);
            // The predicate also catches a stop set during the probe, when nobody was waiting; a
            // plain timeout returns false and leads to the next probe.
            if (shared->stopped.wait_for(lock, interval, [&] { return shared->stop; })) return;
        }
    }).detach();
}

ServerWatch::~ServerWatch()
{
    {
        // Setting the flag under the mutex keeps it from falling between the thread's check and
        // its sleep, where the notification would be lost.
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->stopped.notify_all();
}

bool ServerWatch::Silent() const
{
    // Once true it stays true, as the thread ends after setting it.
    return shared_->silent;
}

}  // namespace rorizu
