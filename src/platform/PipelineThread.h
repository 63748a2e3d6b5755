#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rorizu {

// Runs the jobs given to it one after another, in order, on a thread of its own. The media device
// hands it every call that can wait on an audio sink's server: state changes, seeks and the waits
// for a preroll. A sound server that stops answering then holds this thread, and the caller waits
// for it only as long as it chooses to.
class PipelineThread {
public:
    PipelineThread();
    // Lets what is queued run, waiting for it at most a few seconds; a job still held after that
    // (a server stopped for good) keeps the thread, which then ends on its own once it is let go.
    ~PipelineThread();
    PipelineThread(const PipelineThread&) = delete;
    PipelineThread& operator=(const PipelineThread&) = delete;

    // Queues a job and returns at once.
    void Post(std::function<void()> job);
    // Waits until every job posted so far has run, at most `bound`; true when they have.
    bool WaitIdle(std::chrono::nanoseconds bound);
    // Nothing queued or running.
    bool Idle();

private:
    // Shared with the thread, which may outlive this object.
    struct Queue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;
        bool running = false;
        bool stop = false;
    };
    static void Run(const std::shared_ptr<Queue>& queue);

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::thread thread_;
};

}  // namespace rorizu
