#pragma once
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rorizu::ui {

// Hand-overs of files and folders (a drop, the command line, a second start) walked one after
// another on a thread of their own, so that a whole music collection never holds up the window.
// What a walk finds is handed back to the user-interface thread in its order, a part at a time,
// while the walk goes on; only that thread runs the player's rules. Made, used and destroyed on the
// user-interface thread.
class FolderWalkQueue {
public:
    enum class PartTaken {
        Taken,
        // The hand-over ends: its walk stops and the rest of it is dropped.
        Refused,
        // Not now (the player is busy with something it waits for): the part is offered again soon.
        Later,
    };
    // The next part of a hand-over's files, `first` for its first; taken from `part` only when Taken.
    using PartHandler = std::function<PartTaken(std::vector<std::string>& part, bool first)>;
    // Whenever what the window shows of the work may have changed: whether any is left, and how many
    // files the walks have found since the queue was last idle.
    using ProgressHandler = std::function<void(bool busy, std::size_t found)>;
    // A hand-over whose walk ended having found nothing at all (only folders with nothing to play):
    // its paths, after the parts of the hand-overs before it.
    using NothingFoundHandler = std::function<void(const std::vector<std::string>& paths)>;

    FolderWalkQueue(std::vector<std::string> extensions, PartHandler onPart, ProgressHandler onProgress,
                    NothingFoundHandler onNothingFound);
    // Ends the walk under way at once; nothing more is handed on.
    ~FolderWalkQueue();
    FolderWalkQueue(const FolderWalkQueue&) = delete;
    FolderWalkQueue& operator=(const FolderWalkQueue&) = delete;

    // Queues a hand-over behind those before it.
    void Add(std::vector<std::string> paths);
    // Nothing queued, walked or still to be handed on.
    bool Idle();
    // The player closes: the walk under way ends at once, the rest is dropped.
    void Stop();

private:
    struct HandOver {
        std::uint64_t id = 0;
        std::vector<std::string> paths;
    };
    struct Found {
        std::uint64_t id = 0;
        std::string path;
    };

    void Run();
    void Push(std::uint64_t id, std::string path);
    // Asks the user-interface thread for a HandOn, unless one is asked for already. Under the lock.
    void PostLocked();
    void HandOn();
    bool IdleLocked() const;

    const std::vector<std::string> extensions_;
    const PartHandler onPart_;
    const ProgressHandler onProgress_;
    const NothingFoundHandler onNothingFound_;
    // What the hand-on runs in: gone with the queue, and with it any hand-on still posted.
    QObject context_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<HandOver> queued_;
    std::deque<Found> found_;
    std::deque<HandOver> foundNothing_;  // walked, none of their files found
    std::uint64_t lastId_ = 0;
    std::uint64_t walking_ = 0;  // the hand-over being walked, 0 for none
    std::size_t foundSinceIdle_ = 0;
    bool posted_ = false;
    // Read by the walk between any two entries.
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> abandoned_{0};  // the last hand-over ended by its part handler

    // The user-interface thread's own.
    std::uint64_t handingOn_ = 0;  // the hand-over whose parts are being handed on
    bool inHandOn_ = false;
    std::size_t partSize_ = 256;

    std::thread thread_;
};

// What the error box says of a hand-over of folders in which nothing the player plays was found.
std::string NothingToPlayMessage(const std::vector<std::string>& paths);

}  // namespace rorizu::ui
