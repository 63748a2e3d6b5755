#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/GaplessQueue.h"
#include "platform/MediaDevice.h"

namespace rorizu {

// The media device over one GStreamer playbin, reused from file to file. Everything runs on the
// caller's thread: the device learns of the end of a stream or a playback error by draining its
// bus without blocking whenever Mode() or Position() is read.
class GstMediaDevice : public MediaDevice {
public:
    GstMediaDevice();
    ~GstMediaDevice() override;
    GstMediaDevice(const GstMediaDevice&) = delete;
    GstMediaDevice& operator=(const GstMediaDevice&) = delete;

    const std::string& FileName() const override { return fileName_; }
    void SetFileName(std::string path) override { fileName_ = std::move(path); }
    void SetDisplay(DisplayTarget* display) override { display_ = display; }

    void Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }

    void Play() override;
    void Stop() override;
    void Pause() override;

    std::int32_t Position() override;
    void SetPosition(std::int32_t ms) override;
    std::int32_t Length() override;
    MediaMode Mode() override;

    void GetDisplayRect(DisplayRect& rect) override;
    void SetDisplayRect(const DisplayRect& rect) override;

    std::string TakeLastError() override;
    TrackTags Tags() const override { return tags_; }
    void QueueNext(const std::string& path) override;
    std::string QueuedNext() override { return queue_.Queued(); }
    std::string TakeWentOn() override;
    void SetNewsCallback(std::function<void()> callback) override;

private:
    // Runs on the thread that posts each bus message; passes every message on to the bus.
    void TellNews();
    void RequireOpen() const;
    void EnsurePipeline();
    // Empty on success, else why no output could be had.
    std::string ChooseAudioSink();
    [[noreturn]] void FailOpen(const EMCIDeviceError& error);
    // Sets the pipeline to PAUSED and waits, bounded, until it has prerolled; the error, with what
    // it says failed, or nothing on success.
    std::optional<EMCIDeviceError> Preroll();
    void ReadDuration();
    void ReadNaturalSize();
    void ReadTags();

    // Handles what the pipeline has posted since the last look: end of stream and errors.
    void DrainBus();
    void DropBusMessages();
    void BreakPlayback(const std::string& message);
    // After an error the pipeline is torn down; brings it back to a prerolled pause.
    bool Recover();
    // A flushing, accurate seek in PAUSED that returns when the pipeline has prerolled there.
    void SeekAndWait(std::int64_t ns);
    void PauseAndWait();
    // PLAYING from a pause, flushed first where the pause left the audio sink at risk.
    void StartPlaying();
    std::int32_t QueryPosition();

    // The gapless advance. On the streaming thread, when the medium has been read to its end: hands
    // the pipeline the queued file.
    void HandOverNext();
    // The sinks have begun the file handed over: the device now reads as open on it.
    void GoOnIntoHandedOver();
    // Drops what is queued, for `next` when it is not empty. What was already handed over is taken
    // back: the pipeline is built again on the open file where it stood, playing again when it
    // played (`next` then likely comes too late to be gone into). False when that failed (the
    // device is then broken, as by an error while playing).
    bool ReplaceQueued(GaplessQueue::Entry next);
    bool DropQueued() { return ReplaceQueued({}); }

    std::string fileName_;
    std::string uri_;  // of the open file
    DisplayTarget* display_ = nullptr;
    std::mutex newsMutex_;
    std::function<void()> news_;

    // The playbin and its bus, kept out of this header so that its users need no GStreamer headers.
    struct Pipeline;
    std::unique_ptr<Pipeline> pipeline_;
    bool audioSinkSuspect_ = false;
    std::atomic<bool> segmentSinceStreamStart_{true};

    bool open_ = false;
    MediaMode mode_ = MediaMode::NotReady;
    std::int64_t lengthNs_ = 0;
    std::int32_t length_ = 0;
    std::int32_t lastPosition_ = 0;
    bool atEnd_ = false;
    bool resumeNeedsFlush_ = false;
    bool broken_ = false;
    std::string lastError_;
    GaplessQueue queue_;
    std::string refusedNext_;  // a path that cannot be queued, not tried again on every tick
    std::string wentOn_;

    DisplayRect natural_;
    DisplayRect placed_;
    TrackTags tags_;
};

}  // namespace rorizu
