#pragma once
#include <memory>
#include <optional>

#include "platform/CrossThreadCallback.h"
#include "platform/MediaDevice.h"
#include "platform/TrackEndAlarm.h"

namespace rorizu {

// A media device on which a CUE sheet's track ("/music/album.cue/03") opens as a file of its own:
// the range of its audio file from its INDEX 01 to the next track's, 0 at its start, its length
// the range's, ending there as a file ends. Plain paths go to the device it wraps unchanged.
//
// The next track of the same file, queued, is gone into without a reopen: the sound goes on, and
// the device reads from then on as the next track, as after a gapless advance between files.
class CueTrackDevice final : public MediaDevice {
public:
    explicit CueTrackDevice(std::unique_ptr<MediaDevice> inner);

    void Pump() override;
    const std::string& FileName() const override { return fileName_; }
    void SetFileName(std::string path) override;
    void SetDisplay(DisplayTarget* display) override { inner_->SetDisplay(display); }
    void Open() override;
    void Close() override;
    bool IsOpen() const override { return inner_->IsOpen(); }
    void Play() override;
    void Stop() override;
    void Pause() override;
    std::int32_t Position() override;
    void SetPosition(std::int32_t ms) override;
    std::int32_t Length() override;
    MediaMode Mode() override;
    void GetDisplayRect(DisplayRect& rect) override { inner_->GetDisplayRect(rect); }
    void SetDisplayRect(const DisplayRect& rect) override { inner_->SetDisplayRect(rect); }
    [[nodiscard]] std::optional<std::string> TakeLastError() override { return inner_->TakeLastError(); }
    TrackTags Tags() const override;
    // A station is never a sheet's track: what its stream tells comes from below as it is.
    StreamStatus Stream() const override { return inner_->Stream(); }
    void QueueNext(const std::string& path) override;
    std::string QueuedNext() override;
    std::string TakeWentOn() override;
    void SetNewsCallback(std::function<void()> callback) override;
    void SetWaitingCallback(std::function<void()> callback) override
    {
        inner_->SetWaitingCallback(std::move(callback));
    }

    MediaDevice& Inner() { return *inner_; }

private:
    // Where a track lies in its file, and what it is called.
    struct Range {
        std::string file;
        std::int32_t startMs = 0;
        std::optional<std::int32_t> endMs;
        TrackTags tags;
    };
    static std::optional<Range> RangeOf(const std::string& path);
    void TakeRange(std::optional<Range> range);
    void DropQueued();
    // Sets the alarm for the end of a track that ends before its file does, while it plays.
    // Where the playing track is taken for ended, by the inner device's position; its range has an end.
    std::int32_t EndMs() const;
    void WatchTheEnd();

    std::unique_ptr<MediaDevice> inner_;
    std::string fileName_;
    std::optional<Range> range_;
    std::int32_t lengthMs_ = 0;
    // Stopped here at the track's end, with the file going on past it.
    bool atEnd_ = false;
    std::string queued_;
    std::optional<Range> queuedRange_;
    // The queued track follows in the same file: no hand-over to the device below.
    bool queuedInFile_ = false;
    std::string wentOn_;
    CrossThreadCallback news_;
    TrackEndAlarm alarm_{news_};
};

}  // namespace rorizu
