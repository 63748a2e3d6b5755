#pragma once
#include <mutex>
#include <string>
#include <utility>

namespace rorizu {

// The next file of the gapless advance, handed from the caller's thread to the streaming thread that
// asks for it when the open medium has been read to its end. What was handed over stays known until
// the device has gone on into it, or has taken it back.
class GaplessQueue {
public:
    struct Entry {
        std::string path;
        std::string uri;
    };

    void Queue(Entry entry)
    {
        std::lock_guard lock(mutex_);
        queued_ = std::move(entry);
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        queued_ = {};
        handedOver_ = {};
    }
    // What is queued or handed over and not yet gone into; empty when nothing is.
    std::string Queued() const
    {
        std::lock_guard lock(mutex_);
        return handedOver_.path.empty() ? queued_.path : handedOver_.path;
    }
    bool HandedOver() const
    {
        std::lock_guard lock(mutex_);
        return !handedOver_.path.empty();
    }
    // The path that was handed over, now gone into or taken back; empty when nothing was.
    std::string TakeHandedOver()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(handedOver_, {}).path;
    }
    // On the streaming thread: the URI to go on into, empty when nothing is queued.
    std::string HandOver()
    {
        std::lock_guard lock(mutex_);
        if (queued_.uri.empty()) return {};
        handedOver_ = std::exchange(queued_, {});
        return handedOver_.uri;
    }

private:
    mutable std::mutex mutex_;
    Entry queued_;
    Entry handedOver_;
};

}  // namespace rorizu
