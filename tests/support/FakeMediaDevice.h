#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/MediaDevice.h"

namespace rorizu::test {

// A media device with a manual clock: time moves only when a test calls Advance(), so the rules can
// be checked tick by tick, exactly. It opens only the media registered with AddMedium().
class FakeMediaDevice : public MediaDevice {
public:
    struct Medium {
        std::int32_t length = 0;
        std::int32_t width = 0;  // 0 x 0 for sound without a picture
        std::int32_t height = 0;
    };

    void AddMedium(const std::string& path, Medium medium) { media_[path] = medium; }
    // Without a sound output every Open fails, as the real device fails with no server and no card.
    bool outputAvailable = true;
    void RemoveMedium(const std::string& path) { media_.erase(path); }
    // Plays on for `ms` milliseconds. At the end the device goes on into the queued file, if one is
    // queued and registered, else it stops with its position at the length: news that the reads
    // show only from the next Pump on, as the real device's bus is read only there. Until then it
    // reads Playing at its length, the time played beyond the end kept for the next file.
    void Advance(std::int32_t ms);

    // Every call that reaches the device, in order ("Open", "Play", "SetPosition 0", ...).
    // Mode, Position, IsOpen, FileName and GetDisplayRect are reads and are not logged, nor is the
    // queue of the gapless advance (QueueNext, QueuedNext, TakeWentOn), which tests read itself.
    std::vector<std::string> calls;
    // Off, the device queues nothing and every medium ends by stopping, as a device without gapless
    // playback does.
    bool gapless = true;
    // On, the device at the end of a medium with the next one queued stands at its length, still
    // playing and with the path still queued, until an Advance with this off: the moment the real
    // device has between the last sound and the news of the next file, which can span ticks.
    bool waitsAtTheJoin = false;
    // The real device's news of the next file can come any time after the last sound, and is read
    // at a Pump: standing at the join, this one goes on at the Pump after that many (0: the next).
    // Below 0, only an Advance goes on.
    int joinPumpsBeforeNews = -1;
    // While set, Open waits as the real device waits on a slow preroll: it calls the waiting callback
    // (where the caller keeps its windows answering) for as long as this returns true. A call that
    // reaches the device meanwhile, which the device's contract forbids, is logged with
    // " inside Open" after it.
    std::function<bool()> whileOpening;
    DisplayTarget* display() const { return display_; }
    DisplayRect appliedRect() const { return applied_; }

    void Pump() override;
    const std::string& FileName() const override { return fileName_; }
    void SetFileName(std::string path) override { fileName_ = std::move(path); }
    void SetDisplay(DisplayTarget* display) override { display_ = display; }
    void SetWaitingCallback(std::function<void()> callback) override { waiting_ = std::move(callback); }
    void Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Play() override;
    void Stop() override;
    void Pause() override;
    std::int32_t Position() override { return open_ ? position_ : 0; }
    void SetPosition(std::int32_t ms) override;
    std::int32_t Length() override;
    MediaMode Mode() override { return open_ ? mode_ : MediaMode::NotReady; }
    void GetDisplayRect(DisplayRect& rect) override;
    void SetDisplayRect(const DisplayRect& rect) override;
    std::optional<std::string> TakeLastError() override
    {
        if (lastError_.empty()) return std::nullopt;
        return std::exchange(lastError_, {});
    }
    void QueueNext(const std::string& path) override
    {
        if (gapless) queued_ = path;
    }
    std::string QueuedNext() override { return queued_; }
    std::string TakeWentOn() override { return std::exchange(wentOn_, {}); }

    // Playback breaks as a dying sound server would break it: the device stops where it is, which
    // the reads show from the next Pump on.
    void FailPlayback(std::string message) { brokeWith_ = std::move(message); }

private:
    void RequireOpen() const;
    void GoOnIntoTheQueued(std::int32_t beyond);
    // What Pump takes in; the commands take it in too, before they act, as the real device's do.
    void TakeInNews();

    std::map<std::string, Medium> media_;
    std::string fileName_;
    DisplayTarget* display_ = nullptr;
    bool open_ = false;
    Medium medium_;
    MediaMode mode_ = MediaMode::NotReady;
    std::int32_t position_ = 0;
    DisplayRect applied_;
    std::string lastError_;
    std::string queued_;
    std::string wentOn_;
    // What the medium has done that no Pump has taken in yet.
    bool endReached_ = false;
    std::int32_t beyondTheEnd_ = 0;
    std::string brokeWith_;
    std::function<void()> waiting_;
};

}  // namespace rorizu::test
