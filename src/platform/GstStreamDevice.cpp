// The parts of GstMediaDevice that only a station's stream from the network takes.
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "platform/GstAudioOutput.h"
#include "platform/GstBusMessages.h"
#include "platform/GstMediaDevice.h"
#include "platform/GstPipeline.h"
#include "platform/GstStreamNews.h"
#include "platform/PipelineThread.h"
#include "platform/SinkClockGuard.h"

namespace rorizu {

namespace {

// A dropped stream is tried again at once, then after each pause, until this long after the drop:
// a server restarted, or a network that came back, is heard again; one gone for good is told.
constexpr std::chrono::seconds kTriesFor{10};
constexpr std::chrono::seconds kPauseBetweenTries{2};
constexpr std::chrono::milliseconds kCancelLook{50};

// One connection to the station, on the pipeline's thread: the address set, the stream prerolled;
// the failure with the network's reason, unless the caller gave up on it.
std::optional<EMCIDeviceError> ConnectOnce(GstMediaDevice::Pipeline& pipe, const std::string& uri,
                                           const std::atomic<bool>& cancelled, std::optional<guint>& group)
{
    g_object_set(pipe.playbin.get(), "uri", uri.c_str(), nullptr);
    gst::DropBusMessages(pipe.bus.get());
    pipe.demuxers = 0;
    pipe.sinkBeganHandedOver = false;
    pipe.joinRunningNs = -1;
    pipe.flow.Clear();
    std::optional<gst::PipelineFailure> failed =
        gst::PrerollPipeline(pipe.playbin.get(), pipe.bus.get(), cancelled, group);
    if (!failed) return std::nullopt;
    if (cancelled) return std::move(failed->error);
    if (const std::string playlist = gst::ServedPlaylistOf(pipe.playbin.get()); !playlist.empty())
        return EMCIDeviceError("The server sends a station's playlist (" + playlist + "), not a stream",
                               DeviceErrorKind::Playlist);
    return gst::WithNetworkReason(uri, std::move(*failed));
}

void LetConnectionGo(GstMediaDevice::Pipeline& pipe)
{
    gst_element_set_state(pipe.playbin.get(), GST_STATE_READY);
    gst::DropBusMessages(pipe.bus.get());
}

}  // namespace

// Shared by the caller's thread and the tries' job on the pipeline's thread. The job writes what it
// found before `done`; the caller reads it only after.
struct GstMediaDevice::StreamTries {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    // The station's connection at its open, or at a play after it was let go: not a drop's tries.
    bool first = false;
    bool connected = false;
    std::string reason;
    // The reason is that the server sent a station's playlist.
    bool playlist = false;
    std::optional<unsigned> streamGroup;
    // The audio output, chosen on the way when it was in doubt.
    bool chosen = false;
    bool pulse = false;
    std::string station;
};

StreamStatus GstMediaDevice::Stream() const
{
    if (!LiveStream()) return {};
    StreamStatus status = stream_;
    status.live = true;
    status.endedByServer = wanted_ == MediaMode::Playing && actual_.ended;
    status.reconnecting = tries_ && !tries_->first;
    // Nothing is buffered while the connection is let go or tried again; while it is first made,
    // nothing is yet. A buffer below its mark is no news while the sound keeps up (the device never
    // waits for the mark: what comes plays), and while it does not, the source's queue is empty
    // between arrivals: the fill told is that of the sound's window (SoundFlow).
    if (reconnect_ || tries_)
        status.bufferingPercent = tries_ && tries_->first ? 0 : 100;
    else if (status.bufferingPercent < 100)
        status.bufferingPercent = pipeline_->flow.FillPercent();
    return status;
}

void GstMediaDevice::LetStreamGo()
{
    QueryPosition();
    EndTries();
    // READY closes the connection; the job runs on the pipeline's thread, so a server that holds
    // the socket never holds the caller.
    worker_->Post([pipe = pipeline_] {
        gst_element_set_state(pipe->playbin.get(), GST_STATE_READY);
        gst::DropBusMessages(pipe->bus.get());
    });
    queue_->Clear();
    reconnect_ = true;
    listenedBefore_ = 0;
}

void GstMediaDevice::BeginTries(std::string reason)
{
    // The time listened stands where the sound stopped while the tries last.
    QueryPosition();
    queue_->Clear();
    tries_ = std::make_shared<StreamTries>();
    worker_->Post([pipe = pipeline_, tries = tries_, uri = uri_, reason = std::move(reason)]() mutable {
        const auto until = std::chrono::steady_clock::now() + kTriesFor;
        for (;;) {
            // READY lets the dead connection go; the preroll opens a new one.
            LetConnectionGo(*pipe);
            if (tries->cancelled) break;
            std::optional<guint> group;
            std::optional<EMCIDeviceError> failure = ConnectOnce(*pipe, uri, tries->cancelled, group);
            if (tries->cancelled) break;
            if (!failure) {
                gst::ExpectSinkStart(pipe->audioSink.get());
                gst_element_set_state(pipe->playbin.get(), GST_STATE_PLAYING);
                tries->connected = true;
                tries->streamGroup = group;
                break;
            }
            reason = failure->what();
            const auto next = std::chrono::steady_clock::now() + kPauseBetweenTries;
            if (next >= until) {
                LetConnectionGo(*pipe);
                break;
            }
            while (!tries->cancelled && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_for(kCancelLook);
        }
        tries->reason = std::move(reason);
        tries->done = true;
        // The tick that takes it in need not wait for its turn.
        pipe->news->Tell();
    });
}

void GstMediaDevice::ConnectLater()
{
    EndTries();
    queue_->Clear();
    heldWherePaused_ = false;
    actual_.broken = false;
    stream_.servedPlaylist = false;
    reconnect_ = false;
    atEnd_ = false;
    listenedBefore_ = 0;
    lastPosition_ = 0;
    tries_ = std::make_shared<StreamTries>();
    tries_->first = true;
    const bool choose = audioSinkSuspect_;
    worker_->Post([pipe = pipeline_, tries = tries_, uri = uri_, outputs = outputs_, choose] {
        const auto finish = [&] {
            tries->done = true;
            pipe->news->Tell();
        };
        if (tries->cancelled) return finish();
        if (choose) {
            const std::optional<std::string> error = gst::ChooseAudioSink(*pipe, outputs, tries->pulse);
            tries->chosen = !error;
            if (error) {
                tries->reason = *error;
                return finish();
            }
        }
        std::optional<guint> group;
        std::optional<EMCIDeviceError> failure = ConnectOnce(*pipe, uri, tries->cancelled, group);
        if (!failure) {
            tries->connected = true;
            tries->streamGroup = group;
            tries->station = gst::StationOf(pipe->playbin.get());
        } else if (!tries->cancelled) {
            tries->reason = failure->what();
            tries->playlist = failure->Kind() == DeviceErrorKind::Playlist;
            // A station that did not answer holds no connection of ours.
            LetConnectionGo(*pipe);
        }
        finish();
    });
}

void GstMediaDevice::PlayWhenConnected()
{
    // After the connection's job on the same thread: it plays only what connected and was not let go
    // meanwhile.
    worker_->Post([pipe = pipeline_, tries = tries_] {
        if (tries && tries->connected && !tries->cancelled) {
            gst::ExpectSinkStart(pipe->audioSink.get());
            gst_element_set_state(pipe->playbin.get(), GST_STATE_PLAYING);
        }
    });
    Want(MediaMode::Playing);
}

bool GstMediaDevice::PlayStationLater()
{
    if (!LiveStream()) return false;
    if (tries_ && tries_->first) {
        PlayWhenConnected();
        return true;
    }
    // One let go by a pause or a stop (or the server's end), or one broken: connected anew.
    if (!reconnect_ && !actual_.broken) return false;
    ConnectLater();
    PlayWhenConnected();
    return true;
}

void GstMediaDevice::TakeTries()
{
    if (!tries_ || !tries_->done) return;
    const std::shared_ptr<StreamTries> tries = std::exchange(tries_, nullptr);
    if (tries->chosen) {
        audioSinkSuspect_ = false;
        pulseSink_ = tries->pulse;
    }
    if (tries->connected) {
        openStreamGroup_ = tries->streamGroup;
        listenedBefore_ = lastPosition_;
        if (tries->first) {
            // A file on a web server has its length now, and is played as a file from here on.
            ReadDuration();
            ReadNaturalSize();
            ReadTags();
            if (!tags_.title.empty()) stream_.title = tags_.title;
            if (!tries->station.empty()) stream_.station = tries->station;
        }
        return;
    }
    // The output may be what failed; the next connection chooses it afresh.
    if (tries->first) audioSinkSuspect_ = true;
    // Stopped, as by an error while playing: told once, and Play prerolls it anew.
    actual_.broken = true;
    if (tries->first) stream_.servedPlaylist = tries->playlist;
    if (lastError_.empty()) lastError_ = AboutTheFile(tries->reason);
}

void GstMediaDevice::EndTries()
{
    if (!tries_) return;
    tries_->cancelled = true;
    tries_.reset();
}

}  // namespace rorizu
