#include "platform/PipelineThread.h"

#include <pthread.h>

namespace rorizu {

namespace {

// How long the owner's end waits for the jobs still queued: a pipeline left playing at exit is
// set to NULL by one of them, and that takes milliseconds unless a server holds it.
constexpr std::chrono::seconds kEndBound{3};

}  // namespace

PipelineThread::PipelineThread() : thread_([queue = queue_] { Run(queue); }) {}

PipelineThread::~PipelineThread()
{
    const bool idle = WaitIdle(kEndBound);
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stop = true;
    }
    queue_->changed.notify_all();
    // A job held by a server that does not answer would hold the caller here too: the thread is
    // let go instead, and it ends once the job returns (libpulse gives up on a request after 30 s).
    if (idle) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

void PipelineThread::Run(const std::shared_ptr<Queue>& queue)
{
    pthread_setname_np(pthread_self(), "rorizu-pipeline");
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->changed.wait(lock, [&] { return !queue->jobs.empty() || queue->stop; });
        if (queue->jobs.empty()) return;
        std::function<void()> job = std::move(queue->jobs.front());
        queue->jobs.pop_front();
        queue->running = true;
        lock.unlock();
        job();
        // Whatever the job holds (a pipeline among others) is let go here, not under the lock.
        job = nullptr;
        lock.lock();
        queue->running = false;
        queue->changed.notify_all();
    }
}

void PipelineThread::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
    }
    queue_->changed.notify_all();
}

bool PipelineThread::WaitIdle(std::chrono::nanoseconds bound)
{
    std::unique_lock lock(queue_->mutex);
    return queue_->changed.wait_for(lock, bound, [&] { return queue_->jobs.empty() && !queue_->running; });
}

bool PipelineThread::Idle()
{
    std::lock_guard lock(queue_->mutex);
    return queue_->jobs.empty() && !queue_->running;
}

}  // namespace rorizu
