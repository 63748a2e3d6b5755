#include "ui/FolderWalkQueue.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/FolderWalk.h"

namespace rorizu::ui {

namespace {

// How long one part may hold the user-interface thread, about: the list view takes each entry in,
// and its cost per entry differs from machine to machine, so the part size follows what it took.
constexpr qint64 kPartMsLow = 8;
constexpr qint64 kPartMsHigh = 30;
constexpr std::size_t kPartSizeMin = 64;
constexpr std::size_t kPartSizeMax = 16384;
// How soon a part the player could not take yet is offered again.
constexpr int kLaterMs = 20;

}  // namespace

FolderWalkQueue::FolderWalkQueue(std::vector<std::string> extensions, PartHandler onPart, ProgressHandler onProgress,
                                 NothingFoundHandler onNothingFound)
    : extensions_(std::move(extensions)), onPart_(std::move(onPart)), onProgress_(std::move(onProgress)),
      onNothingFound_(std::move(onNothingFound)), thread_([this] { Run(); })
{}

FolderWalkQueue::~FolderWalkQueue()
{
    Stop();
    thread_.join();
}

void FolderWalkQueue::Add(std::vector<std::string> paths)
{
    std::size_t found = 0;
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        queued_.push_back({++lastId_, std::move(paths)});
        found = foundSinceIdle_;
    }
    wake_.notify_all();
    onProgress_(true, found);
}

bool FolderWalkQueue::Idle()
{
    std::lock_guard lock(mutex_);
    return IdleLocked();
}

bool FolderWalkQueue::IdleLocked() const
{
    return queued_.empty() && walking_ == 0 && found_.empty() && foundNothing_.empty() && !inHandOn_;
}

void FolderWalkQueue::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queued_.clear();
        found_.clear();
        foundNothing_.clear();
    }
    wake_.notify_all();
}

void FolderWalkQueue::Run()
{
    for (;;) {
        HandOver next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queued_.empty(); });
            if (stop_) return;
            next = std::move(queued_.front());
            queued_.pop_front();
            walking_ = next.id;
        }
        bool foundAny = false;
        WalkFolders(
            next.paths, extensions_,
            [&](std::string path) {
                foundAny = true;
                Push(next.id, std::move(path));
            },
            [&] { return stop_.load(std::memory_order_relaxed) || abandoned_.load() >= next.id; });
        std::lock_guard lock(mutex_);
        walking_ = 0;
        if (!foundAny && !stop_ && abandoned_.load() < next.id) foundNothing_.push_back(std::move(next));
        // The window learns that the walk is over, also when it found nothing.
        PostLocked();
    }
}

void FolderWalkQueue::Push(std::uint64_t id, std::string path)
{
    std::lock_guard lock(mutex_);
    found_.push_back({id, std::move(path)});
    ++foundSinceIdle_;
    PostLocked();
}

void FolderWalkQueue::PostLocked()
{
    if (posted_ || stop_) return;
    posted_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { HandOn(); }, Qt::QueuedConnection);
}

void FolderWalkQueue::HandOn()
{
    std::vector<std::string> part;
    std::vector<std::string> nothing;
    std::uint64_t id = 0;
    bool taking = false;
    {
        std::lock_guard lock(mutex_);
        posted_ = false;
        if (stop_) return;
        // Called again from inside an error box that the part before opened: that part's hand-on
        // goes on, and asks again, once the box is closed.
        if (inHandOn_) return;
        const std::uint64_t abandoned = abandoned_.load();
        // Hand-overs are handed on in their order: what is left of one abandoned is never wanted.
        while (!found_.empty() && found_.front().id <= abandoned) found_.pop_front();
        // A hand-over that found nothing is told once every part found before it has been taken.
        if (!foundNothing_.empty() && (found_.empty() || foundNothing_.front().id < found_.front().id)) {
            nothing = std::move(foundNothing_.front().paths);
            foundNothing_.pop_front();
        } else if (!found_.empty()) {
            id = found_.front().id;
            while (!found_.empty() && found_.front().id == id && part.size() < partSize_) {
                part.push_back(std::move(found_.front().path));
                found_.pop_front();
            }
        }
        taking = !part.empty();
        inHandOn_ = taking || !nothing.empty();
    }
    if (!nothing.empty()) {
        onNothingFound_(nothing);
        std::lock_guard lock(mutex_);
        inHandOn_ = false;
    }
    if (taking) {
        const bool first = id != handingOn_;
        QElapsedTimer clock;
        clock.start();
        const PartTaken taken = onPart_(part, first);
        if (taken == PartTaken::Later) {
            std::lock_guard lock(mutex_);
            inHandOn_ = false;
            if (stop_) return;
            for (auto path = part.rbegin(); path != part.rend(); ++path) found_.push_front({id, std::move(*path)});
            posted_ = true;
            QTimer::singleShot(kLaterMs, &context_, [this] { HandOn(); });
            return;
        }
        handingOn_ = id;
        // The first part also loads a track: no measure of the list's pace.
        if (const qint64 took = clock.elapsed(); !first && took < kPartMsLow)
            partSize_ = std::min(partSize_ * 2, kPartSizeMax);
        else if (!first && took > kPartMsHigh)
            partSize_ = std::max(partSize_ / 2, kPartSizeMin);
        std::lock_guard lock(mutex_);
        inHandOn_ = false;
        if (taken == PartTaken::Refused) {
            abandoned_ = id;
            found_.erase(std::remove_if(found_.begin(), found_.end(), [id](const Found& f) { return f.id == id; }),
                         found_.end());
        }
    }
    bool busy = false;
    std::size_t found = 0;
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        busy = !IdleLocked();
        found = foundSinceIdle_;
        if (!busy) foundSinceIdle_ = 0;
        if (!found_.empty() || !foundNothing_.empty()) PostLocked();
    }
    onProgress_(busy, found);
}

std::string NothingToPlayMessage(const std::vector<std::string>& paths)
{
    std::string message =
        "No sound file the player plays was found in \"" + (paths.empty() ? "" : paths.front()) + "\"";
    if (paths.size() > 1) message += " and " + std::to_string(paths.size() - 1) + " more";
    return message;
}

}  // namespace rorizu::ui
