#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/GaplessQueue.h"
#include "platform/MediaDevice.h"
#include "platform/PipelineThread.h"

struct _GstQuery;

namespace rorizu {

// The media device over one GStreamer playbin, reused from file to file. Its methods run on the
// caller's (the main) thread. The device learns of the end of a stream, the next file gone into or
// a playback error by draining its bus without blocking in Pump() (and in the commands, before they
// act); the reads only read what that left. GStreamer's streaming
// threads run the bus sync handler, about-to-finish and the pad probes: they only record what
// happened, in the shared Pipeline and GaplessQueue, and call the news callback (through
// CrossThreadCallback, no lock of ours held). What can wait on the sound server (state changes,
// seeks, prerolls) runs on the pipeline's own thread, and the caller waits for it only a short
// while: a server that does not answer makes a command complete later, or an open fail, instead of
// holding the caller.
//
// Its parts, by file: GstMediaDevice.cpp the state machine (commands, the bus drained, the gapless
// hand-over taken in or back), GstMediaDeviceOpen.cpp the open (the pipeline made, the preroll
// waited for, what the file holds read), GstBusMessages.cpp what the bus says and the preroll's wait
// on it, GstAudioOutput.cpp the audio sink, GstStreamingHooks.cpp what the streaming threads run;
// GstPipeline.h what they share.
class GstMediaDevice : public MediaDevice {
public:
    // Sound to PulseAudio, else to ALSA's default device.
    GstMediaDevice();
    // Sound to the first of `outputs` that answers, each "factory property=value ...": a test runs
    // the device on "fakesink sync=true" where no sound server is to be had.
    explicit GstMediaDevice(std::vector<std::string> outputs);
    ~GstMediaDevice() override;
    GstMediaDevice(const GstMediaDevice&) = delete;
    GstMediaDevice& operator=(const GstMediaDevice&) = delete;

    void Pump() override { DrainBus(); }

    const std::string& FileName() const override { return fileName_; }
    void SetFileName(std::string path) override { fileName_ = std::move(path); }
    // Nothing is drawn into the display window, which is never shown.
    void SetDisplay(DisplayTarget*) override {}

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

    std::optional<std::string> TakeLastError() override;
    TrackTags Tags() const override { return tags_; }
    StreamStatus Stream() const override;
    void QueueNext(const std::string& path) override;
    std::string QueuedNext() override;
    std::string TakeWentOn() override;
    void SetNewsCallback(std::function<void()> callback) override;
    void SetWaitingCallback(std::function<void()> callback) override { waiting_ = std::move(callback); }

    // The playbin and its bus, kept out of this header so that its users need no GStreamer headers.
    // Named here for the callbacks of its streaming threads.
    struct Pipeline;
    struct NewsLine;

private:
    struct PrerollJob;

    void RequireOpen() const;
    void EnsurePipeline();
    [[noreturn]] void FailOpen(const EMCIDeviceError& error);
    // An error about the file itself, with the file's name.
    std::string AboutTheFile(const std::string& message) const;
    // Sets the pipeline to PAUSED on the file (choosing the audio output first when it is in doubt)
    // and waits, bounded, until it has prerolled; the error, with what it says failed, or nothing on
    // success. A preroll that has not ended after `quiet` (at once when the last pipeline was held)
    // has the sound server asked whether it answers.
    std::optional<EMCIDeviceError> Preroll(bool askServerAtOnce = false);
    std::optional<EMCIDeviceError> WaitForPreroll(PrerollJob& job, std::chrono::milliseconds quiet);
    void ReadDuration();
    void ReadNaturalSize();
    void ReadTags();

    // Handles what the pipeline has posted since the last look: end of stream, the next file begun
    // and errors. Not while jobs run on the pipeline's thread, whose preroll waits on the bus.
    void DrainBus();
    void BreakPlayback(const std::string& message);
    // After an error the pipeline is torn down; brings it back to a prerolled pause.
    bool Recover();
    // Queued on the pipeline's thread. A flushing, accurate seek in PAUSED, done when the pipeline
    // has prerolled there.
    void SeekAndWait(std::int64_t ns);
    void PauseAndWait();
    // PLAYING from a pause (flushed first where it must be), a seek or a preroll.
    void StartPlaying();
    void SetStateLater(int state);
    // Waits a short while for what the commands queued; past that it completes later.
    void Settle();
    // True when nothing queued on the pipeline's thread is left to do.
    bool Settled() const;
    // Lets the pipeline and its thread go, to finish what they hold on their own; the next open
    // makes new ones.
    void Abandon();
    std::int32_t QueryPosition();
    // The one position query the device keeps for the sink: a new query on every tick is two
    // allocations and a structure built field by field, a third of what the read costs.
    _GstQuery* KeptPositionQuery();
    struct QueryUnref {
        void operator()(_GstQuery* query) const;
    };
    std::unique_ptr<_GstQuery, QueryUnref> positionQuery_;

    // A station's stream (GstStreamDevice.cpp): an address on the web with no length.
    bool LiveStream() const { return open_ && web_ && length_ == 0; }
    // A pause or a stop of a stream lets go of the connection (a server holds no listener's place
    // while it waits): the next play connects anew and is live again.
    void LetStreamGo();
    // A stream that dropped while playing (the server's end of it is no end: a station has none) is
    // connected again on the pipeline's thread, a few tries for a few seconds, while the device
    // still reads as playing; the caller never waits for them. TakeTries, in the drain, takes in
    // how they went: playing on, or broken with the address and the last try's reason.
    struct StreamTries;
    void BeginTries(std::string reason);
    void TakeTries();
    // A command that leaves the stream ends the tries at once.
    void EndTries();
    // A station's open, and its play once the connection was let go or broke: connected on the
    // pipeline's thread, which the caller never waits for (a server may take the connection and say
    // nothing for seconds). Meanwhile the device reads as open and buffering; Stop, Pause, Close and
    // an open cancel the connection at once, and a failure comes as the stream's break, in the drain.
    void ConnectLater();
    // Playing wanted, and set once the connection under way has been made.
    void PlayWhenConnected();
    // Play on a station that is being connected or must be connected anew: true when that is done.
    bool PlayStationLater();
    std::shared_ptr<StreamTries> tries_;
    // The time listened before the last reconnection, which starts the stream's clock at 0 again.
    std::int32_t listenedBefore_ = 0;
    bool web_ = false;
    bool reconnect_ = false;
    StreamStatus stream_;

    // The gapless advance (the hand-over itself is the pipeline's, on its streaming thread).
    // The sinks have begun the file handed over: the device now reads as open on it.
    void GoOnIntoHandedOver();
    // Drops what is queued, for `next` when it is not empty. What was already handed over is taken
    // back. False when that failed (the device is then broken, as by an error while playing).
    bool ReplaceQueued(GaplessQueue::Entry next);
    // Takes back what was handed over: the open file goes on in a pipeline of its own, from where
    // it stood; `next` is queued after.
    bool TakeBack(GaplessQueue::Entry next);
    bool DropQueued() { return ReplaceQueued({}); }
    // How long until the file handed over is heard, once the sink has begun it; none when it is
    // heard already, or nobody can tell.
    std::optional<std::int64_t> TimeToTheJoin() const;
    bool JoinHeard() const;
    // The sink has begun the file handed over, which is not yet heard: the open file's last sound
    // is in the sound server's buffer alone.
    bool JoinBegunInTheSink() const;

    const std::vector<std::string> outputs_;
    std::string fileName_;
    std::string uri_;  // of the open file
    // Both shared with every pipeline the device makes, whose streaming threads reach them.
    std::shared_ptr<NewsLine> news_;
    std::shared_ptr<GaplessQueue> queue_ = std::make_shared<GaplessQueue>();
    std::function<void()> waiting_;

    // Shared with the jobs queued on its thread.
    std::shared_ptr<Pipeline> pipeline_;
    std::unique_ptr<PipelineThread> worker_;
    bool stalled_ = false;
    bool audioSinkSuspect_ = false;
    bool pulseSink_ = false;

    bool open_ = false;
    // What the commands asked for: Stopped, Playing or Paused while open, NotReady while not.
    MediaMode wanted_ = MediaMode::NotReady;
    // What the pipeline has done by itself, as the bus told it when last drained.
    struct Actual {
        // Played to its end while playing was wanted: stopped there.
        bool ended = false;
        // Torn down by an error; Recover brings it back to a prerolled pause.
        bool broken = false;
    };
    Actual actual_;
    // The mode as read: the one wanted, unless the pipeline ended or broke meanwhile.
    MediaMode ModeNow() const;
    // A command sets what it wants; an end met before it is no longer news.
    void Want(MediaMode mode);
    std::int64_t lengthNs_ = 0;
    std::int32_t length_ = 0;
    std::int32_t lastPosition_ = 0;
    // Where the last seek was asked to land, in this medium: a parser that lands a hair before it
    // (the .au parser leaves the header out of its sums) reads there until it has played past it.
    std::int32_t seekTarget_ = 0;
    // The position stands at the length: the medium played to its end, or a seek put it there.
    bool atEnd_ = false;
    // Paused (or stopped) where the sound stood, which the position reads until it plays again.
    bool heldWherePaused_ = false;
    std::string lastError_;
    std::string refusedNext_;  // a path that cannot be queued, not tried again on every tick
    std::string wentOn_;
    // The sink has begun the file handed over; the device goes on into it when it is heard.
    bool joinBegun_ = false;
    // The group of streams the open file began with: its start, read late, is not the next file's.
    std::optional<unsigned> openStreamGroup_;

    DisplayRect natural_;
    TrackTags tags_;
};

}  // namespace rorizu
