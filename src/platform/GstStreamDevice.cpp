// The parts of GstMediaDevice that only a station's stream from the network takes.
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "platform/GstBusMessages.h"
#include "platform/GstMediaDevice.h"
#include "platform/GstPipeline.h"
#include "platform/GstStreamNews.h"
#include "platform/PipelineThread.h"

namespace rorizu {

namespace {

// A dropped stream is tried again at once, then after each pause, until this long after the drop:
// a server restarted, or a network that came back, is heard again; one gone for good is told.
constexpr std::chrono::seconds kTriesFor{10};
constexpr std::chrono::seconds kPauseBetweenTries{2};
constexpr std::chrono::milliseconds kCancelLook{50};

}  // namespace

// Shared by the caller's thread and the tries' job on the pipeline's thread. The job writes what it
// found before `done`; the caller reads it only after.
struct GstMediaDevice::StreamTries {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    bool connected = false;
    std::string reason;
    std::optional<unsigned> streamGroup;
};

StreamStatus GstMediaDevice::Stream() const
{
    if (!LiveStream()) return {};
    StreamStatus status = stream_;
    status.live = true;
    status.endedByServer = wanted_ == MediaMode::Playing && actual_.ended;
    status.reconnecting = tries_ != nullptr;
    // Nothing is buffered while the connection is let go or tried again; and a buffer below its mark
    // is no news while the sound keeps up (the device never waits for the mark: what comes plays).
    if (reconnect_ || tries_ || (status.bufferingPercent < 100 && pipeline_->flow.KeepsUp()))
        status.bufferingPercent = 100;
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
            gst_element_set_state(pipe->playbin.get(), GST_STATE_READY);
            gst::DropBusMessages(pipe->bus.get());
            if (tries->cancelled) break;
            g_object_set(pipe->playbin.get(), "uri", uri.c_str(), nullptr);
            pipe->demuxers = 0;
            pipe->sinkBeganHandedOver = false;
            std::optional<guint> group;
            std::optional<gst::PipelineFailure> failure =
                gst::PrerollPipeline(pipe->playbin.get(), pipe->bus.get(), tries->cancelled, group);
            if (tries->cancelled) break;
            if (!failure) {
                gst_element_set_state(pipe->playbin.get(), GST_STATE_PLAYING);
                tries->connected = true;
                tries->streamGroup = group;
                break;
            }
            reason = gst::WithNetworkReason(uri, std::move(*failure)).what();
            const auto next = std::chrono::steady_clock::now() + kPauseBetweenTries;
            if (next >= until) {
                gst_element_set_state(pipe->playbin.get(), GST_STATE_READY);
                gst::DropBusMessages(pipe->bus.get());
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

void GstMediaDevice::TakeTries()
{
    if (!tries_ || !tries_->done) return;
    const std::shared_ptr<StreamTries> tries = std::exchange(tries_, nullptr);
    if (tries->connected) {
        openStreamGroup_ = tries->streamGroup;
        listenedBefore_ = lastPosition_;
        return;
    }
    // Stopped, as by an error while playing: told once, and Play prerolls it anew.
    actual_.broken = true;
    if (lastError_.empty()) lastError_ = AboutTheFile(tries->reason);
}

void GstMediaDevice::EndTries()
{
    if (!tries_) return;
    tries_->cancelled = true;
    tries_.reset();
}

}  // namespace rorizu
