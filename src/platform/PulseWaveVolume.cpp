#include "platform/PulseWaveVolume.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/AppIdentity.h"
#include "platform/CrossThreadCallback.h"
#include "platform/PulseVolumeMapping.h"

namespace rorizu {
namespace {

struct MainloopFree {
    void operator()(pa_threaded_mainloop* m) const
    {
        pa_threaded_mainloop_stop(m);
        pa_threaded_mainloop_free(m);
    }
};

// Detaches our callbacks first: a context being torn down must never call back into us.
struct ContextRelease {
    void operator()(pa_context* c) const
    {
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_set_subscribe_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};

// Replies still arrive after the operation's reference is dropped.
struct OperationUnref {
    void operator()(pa_operation* o) const { pa_operation_unref(o); }
};
using OperationPtr = std::unique_ptr<pa_operation, OperationUnref>;

// Holds the main loop's lock for a scope. On the loop's own thread (the change callback calling
// back in) the lock is held already, and libpulse aborts when it is taken there again.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop)
        : mainloop_(pa_threaded_mainloop_in_thread(mainloop) ? nullptr : mainloop)
    {
        if (mainloop_) pa_threaded_mainloop_lock(mainloop_);
    }
    ~MainloopLock()
    {
        if (mainloop_) pa_threaded_mainloop_unlock(mainloop_);
    }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* mainloop_;
};

struct TimeEventFree {
    const pa_mainloop_api* api = nullptr;
    void operator()(pa_time_event* e) const { api->time_free(e); }
};

}  // namespace

// Everything but the two atomics and the settle flag is touched only with the main loop's lock
// held: by its own thread in libpulse's callbacks (and the change callback, called from them), or
// by Write() and the constructor and destructor on the caller's thread.
class PulseWaveVolume::Connection {
public:
    explicit Connection(PulseVolumeOptions options) : options_(std::move(options)) {}

    void Start()
    {
        mainloop_.reset(pa_threaded_mainloop_new());
        if (!mainloop_) return Settle();
        pa_threaded_mainloop_set_name(mainloop_.get(), "rorizu-volume");
        retryTimer_ = TimerPtr(nullptr, TimeEventFree{pa_threaded_mainloop_get_api(mainloop_.get())});
        bool running = false;
        {
            const MainloopLock lock(mainloop_.get());
            Connect();
            running = pa_threaded_mainloop_start(mainloop_.get()) == 0;
        }
        if (!running) {
            // No thread: nothing can call back, so tear down here and stay without control.
            context_.reset();
            retryTimer_.reset();
            mainloop_.reset();
            return Settle();
        }
        std::unique_lock lock(settleMutex_);
        settledChanged_.wait_for(lock, options_.connectBound, [this] { return settled_; });
    }

    ~Connection()
    {
        if (!mainloop_) return;
        {
            const MainloopLock lock(mainloop_.get());
            retryTimer_.reset();
            context_.reset();
        }
        pa_threaded_mainloop_stop(mainloop_.get());
    }

    bool HasControl() const { return hasControl_.load(std::memory_order_relaxed); }
    std::uint32_t Volume() const { return volume_.load(std::memory_order_relaxed); }

    void SetChangeCallback(std::function<void()> callback) { changed_.Set(std::move(callback)); }

    void Write(std::uint32_t volume)
    {
        if (!mainloop_ || !HasControl()) return;
        const MainloopLock lock(mainloop_.get());
        if (context_ && pa_context_get_state(context_.get()) == PA_CONTEXT_READY && sinkIndex_ != PA_INVALID_INDEX) {
            const pa_cvolume sinkVolume = SinkVolumeFromWave(volume, sinkMap_);
            OperationPtr op(
                pa_context_set_sink_volume_by_index(context_.get(), sinkIndex_, &sinkVolume, &OnWriteDone, this));
            if (op) {
                ++pendingWrites_;
                // Show the new level at once; the server's echo would come a round trip later.
                volume_.store(WaveVolumeFromSink(sinkVolume, sinkMap_), std::memory_order_relaxed);
            }
        }
    }

private:
    using TimerPtr = std::unique_ptr<pa_time_event, TimeEventFree>;

    void Connect()
    {
        // Named as the player's stream names itself, so the server's tools see one application.
        std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> props(pa_proplist_new(), &pa_proplist_free);
        pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, AppIdentity::kName);
        pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, AppIdentity::kId);
        pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, AppIdentity::kIconName);
        pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "music");
        context_.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_.get()), AppIdentity::kName,
                                                    props.get()));
        if (!context_) return Settle();  // out of memory: give up, without control
        pa_context_set_state_callback(context_.get(), &OnState, this);
        pa_context_set_subscribe_callback(context_.get(), &OnEvent, this);
        const char* server = options_.server.empty() ? nullptr : options_.server.c_str();
        // A player must not start a sound server of its own.
        if (pa_context_connect(context_.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) LoseServer();
    }

    void LoseServer()
    {
        LoseSink();
        pendingWrites_ = 0;
        if (!retryTimer_ && context_) {
            const pa_usec_t due =
                pa_rtclock_now() + static_cast<pa_usec_t>(options_.retryInterval.count()) * PA_USEC_PER_MSEC;
            retryTimer_.reset(pa_context_rttime_new(context_.get(), due, &OnRetry, this));
        }
    }

    void LoseSink()
    {
        const bool hadControl = HasControl();
        hasControl_.store(false, std::memory_order_relaxed);
        volume_.store(0, std::memory_order_relaxed);
        sinkIndex_ = PA_INVALID_INDEX;
        Settle();
        if (hadControl) TellChange();
    }

    void Settle()
    {
        {
            std::lock_guard lock(settleMutex_);
            settled_ = true;
        }
        settledChanged_.notify_all();
    }

    // On the main loop's thread with its lock held: the callback may read and write the volume
    // (Write knows the lock is held here) and replace itself.
    void TellChange() { changed_.Call(); }

    void FetchDefaultSink() { OperationPtr op(pa_context_get_server_info(context_.get(), &OnServerInfo, this)); }

    // Callbacks run on the mainloop thread with its lock held. A callback from a context that is
    // no longer ours (being replaced or torn down) is dropped.
    static void OnState(pa_context* c, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
        if (c != self->context_.get()) return;
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            const auto mask =
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
            OperationPtr subscribe(pa_context_subscribe(c, mask, nullptr, nullptr));
            self->FetchDefaultSink();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->LoseServer();
            break;
        default:
            break;
        }
    }

    static void OnRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
        self->retryTimer_.reset();
        self->Connect();
    }

    static void OnEvent(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
        if (c != self->context_.get()) return;
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            // The default sink may have changed.
            self->FetchDefaultSink();
        } else if (facility == PA_SUBSCRIPTION_EVENT_SINK && index == self->sinkIndex_) {
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
                self->FetchDefaultSink();
            } else {
                OperationPtr op(pa_context_get_sink_info_by_index(c, index, &OnSinkInfo, self));
            }
        }
    }

    static void OnServerInfo(pa_context* c, const pa_server_info* info, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
        if (c != self->context_.get()) return;
        if (!info || !info->default_sink_name || !*info->default_sink_name) return self->LoseSink();
        OperationPtr op(pa_context_get_sink_info_by_name(c, info->default_sink_name, &OnSinkInfo, self));
    }

    static void OnSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
        if (c != self->context_.get()) return;
        if (eol < 0) return self->LoseSink();  // the sink vanished; a server event follows
        if (eol > 0 || !info) return;
        self->sinkIndex_ = info->index;
        self->sinkMap_ = info->channel_map;
        // A reply sent before our last write would put an old level back for a moment.
        const std::uint32_t before = self->Volume();
        const bool hadControl = self->HasControl();
        if (self->pendingWrites_ == 0)
            self->volume_.store(WaveVolumeFromSink(info->volume, info->channel_map), std::memory_order_relaxed);
        self->hasControl_.store(true, std::memory_order_relaxed);
        self->Settle();
        // Sink events come for every stream that starts or stops; only a new level is news.
        if (!hadControl || self->Volume() != before) self->TellChange();
    }

    static void OnWriteDone(pa_context* c, int success, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
        if (c != self->context_.get()) return;
        if (self->pendingWrites_ > 0) --self->pendingWrites_;
        // Refused (the sink went away, say): read back what is really in force.
        if (!success) self->FetchDefaultSink();
    }

    const PulseVolumeOptions options_;
    std::atomic<bool> hasControl_{false};
    std::atomic<std::uint32_t> volume_{0};

    std::mutex settleMutex_;
    std::condition_variable settledChanged_;
    bool settled_ = false;

    CrossThreadCallback changed_;

    // Declared before what lives on it, so it is freed last.
    std::unique_ptr<pa_threaded_mainloop, MainloopFree> mainloop_;
    std::unique_ptr<pa_context, ContextRelease> context_;
    TimerPtr retryTimer_{nullptr, TimeEventFree{}};
    std::uint32_t sinkIndex_ = PA_INVALID_INDEX;
    pa_channel_map sinkMap_{};
    int pendingWrites_ = 0;
};

PulseWaveVolume::PulseWaveVolume() : PulseWaveVolume(PulseVolumeOptions{}) {}

PulseWaveVolume::PulseWaveVolume(PulseVolumeOptions options)
    : connection_(std::make_unique<Connection>(std::move(options)))
{
    connection_->Start();
}

PulseWaveVolume::~PulseWaveVolume() = default;

bool PulseWaveVolume::HasVolumeControl()
{
    return connection_->HasControl();
}

std::uint32_t PulseWaveVolume::Read()
{
    return connection_->HasControl() ? connection_->Volume() : 0;
}

void PulseWaveVolume::SetChangeCallback(std::function<void()> callback)
{
    connection_->SetChangeCallback(std::move(callback));
}

void PulseWaveVolume::Write(std::uint32_t volume)
{
    connection_->Write(volume);
}

}  // namespace rorizu
