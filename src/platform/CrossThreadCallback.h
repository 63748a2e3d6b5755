#pragma once
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rorizu {

// A callback told from the platform's own threads (a streaming thread, the volume's main loop).
// It is called with no lock of ours held, so that it may call back into its owner, even replace
// itself. Once Set() returns, the callback it replaced is no longer running anywhere, so its
// owner may go, except where Set() is called from inside that callback (it cannot wait for itself).
class CrossThreadCallback {
public:
    void Set(std::function<void()> callback)
    {
        std::function<void()> old;
        std::unique_lock lock(mutex_);
        old = std::exchange(callback_, std::move(callback));
        const auto self = std::this_thread::get_id();
        idle_.wait(lock, [&] {
            return std::all_of(calling_.begin(), calling_.end(), [&](std::thread::id id) { return id == self; });
        });
        lock.unlock();
    }

    void Call()
    {
        std::function<void()> callback;
        {
            std::lock_guard lock(mutex_);
            if (!callback_) return;
            callback = callback_;
            calling_.push_back(std::this_thread::get_id());
        }
        callback();
        {
            std::lock_guard lock(mutex_);
            calling_.erase(std::find(calling_.begin(), calling_.end(), std::this_thread::get_id()));
        }
        idle_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    std::function<void()> callback_;
    std::vector<std::thread::id> calling_;
};

}  // namespace rorizu
