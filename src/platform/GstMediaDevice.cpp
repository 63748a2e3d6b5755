#include "platform/GstMediaDevice.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/GstBusMessages.h"
#include "platform/GstHandles.h"
#include "platform/GstHeardJoin.h"
#include "platform/GstPipeline.h"
#include "platform/GstStreamNews.h"
#include "platform/GstStreamingHooks.h"
#include "platform/MediaSniff.h"
#include "platform/SinkClockGuard.h"
#include "platform/UnknownLength.h"

// The device's state machine: what the commands want, what the pipeline's bus says happened, and
// the jobs on the pipeline's thread that bring the one to the other.
namespace rorizu {

using gst::DropBusMessages;
using gst::PlaybackErrorText;
using gst::ToMilliseconds;

namespace {

// A seek or a pause on the pipeline's thread is done long before this.
constexpr GstClockTime kSettleTimeout = 5 * GST_SECOND;
// How long a command waits on the caller's thread for the pipeline's own: a state change or a seek
// takes milliseconds while the sound server answers. Past it the command completes later, and the
// position and the mode read what the commands asked for meanwhile.
constexpr std::chrono::milliseconds kCommandBound{100};
// A seek that lands this little before its target has landed on it; one further off shows where.
constexpr std::int32_t kLandingSlackMs = 20;

}  // namespace

GstMediaDevice::GstMediaDevice() : GstMediaDevice(std::vector<std::string>{"pulsesink", "alsasink"}) {}

GstMediaDevice::GstMediaDevice(std::vector<std::string> outputs)
    : outputs_(std::move(outputs)), news_(std::make_shared<NewsLine>())
{}

GstMediaDevice::~GstMediaDevice()
{
    // A streaming thread still posting meanwhile finds nobody to tell.
    SetNewsCallback({});
    EndTries();
    if (pipeline_) {
        gst::StopTellingNews(*pipeline_);
        // The last reference goes with the job, on the pipeline's thread, which then ends.
        worker_->Post([pipe = std::move(pipeline_)] { gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL); });
    }
}

void GstMediaDevice::SetNewsCallback(std::function<void()> callback)
{
    news_->callback.Set(std::move(callback));
}

void GstMediaDevice::RequireOpen() const
{
    if (!open_) throw EMCIDeviceError(kNoDeviceOpen);
}

void GstMediaDevice::Abandon()
{
    if (!pipeline_) return;
    gst::StopTellingNews(*pipeline_);
    // Whatever it still reads is not handed the next file: that goes with the pipeline in use.
    gst::StopHandingOver(*pipeline_);
    worker_->Post([pipe = std::move(pipeline_)] { gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL); });
    // Its end waits for the jobs still queued; that wait belongs to nobody's thread.
    std::thread([worker = std::move(worker_)]() mutable { worker.reset(); }).detach();
}

void GstMediaDevice::SetStateLater(int state)
{
    worker_->Post([pipe = pipeline_, state] { gst_element_set_state(pipe->playbin.get(), GstState(state)); });
}

void GstMediaDevice::Settle()
{
    if (!worker_) return;
    // Once a wait has run out, the pipeline's thread is held by something that may last: the
    // commands after it do not wait for it again until it has caught up, so that a handler running
    // several of them is not held several times over.
    if (stalled_ && !worker_->Idle()) return;
    stalled_ = !worker_->WaitIdle(kCommandBound);
}

bool GstMediaDevice::Settled() const
{
    return !worker_ || worker_->Idle();
}
void GstMediaDevice::Close()
{
    if (!open_) return;
    EndTries();
    if (queue_->HandedOver()) {
        // What the pipeline made of the next file may still report: the next open gets a new one.
        Abandon();
    } else {
        worker_->Post([pipe = pipeline_] {
            gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL);
            DropBusMessages(pipe->bus.get());
        });
        Settle();
    }
    queue_->Clear();
    wentOn_.clear();
    joinBegun_ = false;
    open_ = false;
    wanted_ = MediaMode::NotReady;
    actual_ = {};
    lengthNs_ = 0;
    length_ = 0;
    lastPosition_ = 0;
    seekTarget_ = 0;
    atEnd_ = false;
    natural_ = {};
    tags_ = {};
    web_ = false;
    reconnect_ = false;
    listenedBefore_ = 0;
    stream_ = {};
    // What broke the closed medium is no news once another is opened or asked for.
    lastError_.clear();
}

void GstMediaDevice::DrainBus()
{
    TakeTries();
    // While the pipeline's thread is at work the bus is its own: a preroll there waits on it.
    if (!open_ || !Settled()) return;
    // Everything but these four is dropped on the way: state changes, a stale ASYNC_DONE.
    while (GstMessagePtr message{gst_bus_pop_filtered(
        pipeline_->bus.get(), GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_STREAM_START |
                                             GST_MESSAGE_TAG | GST_MESSAGE_BUFFERING))}) {
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_TAG ||
            GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_BUFFERING) {
            if (web_) {
                // A stream tells the song on air as it changes.
                gst::TakeStreamNews(message.get(), stream_);
            } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_TAG && !queue_->HandedOver()) {
                // Tags reach the sinks as they are heard, a file gone into without a gap's among
                // them (often only after its start): read again. While the next file is handed over
                // and not yet begun, what playbin tells is already that file's.
                ReadTags();
            }
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            // An error while the next file is handed over and not yet begun is that file's: it is
            // not gone into, nor queued again, and its Open will tell. The pipeline that met it goes
            // too, with whatever of that file it still holds: the rest of the bus is its own.
            if (queue_->HandedOver()) {
                refusedNext_ = queue_->Queued();
                TakeBack({});
                return;
            }
            if (LiveStream() && wanted_ == MediaMode::Playing && !actual_.broken) {
                return BeginTries(PlaybackErrorText(message.get(), pipeline_->playbin.get()));
            }
            if (!actual_.broken) BreakPlayback(PlaybackErrorText(message.get(), pipeline_->playbin.get()));
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_STREAM_START) {
            if (GST_MESSAGE_SRC(message.get()) != GST_OBJECT(pipeline_->playbin.get())) continue;
            // The open file's own start can still be on the bus when the next one is handed over
            // (a short file is read to its end at once): only another group of streams is the next.
            guint group = 0;
            const bool grouped = gst_message_parse_group_id(message.get(), &group);
            if (grouped && openStreamGroup_ && group == *openStreamGroup_) continue;
            // The sink has begun the next file, which is heard once the open one's sound has played
            // out: only then does the device go on into it.
            if (queue_->HandedOver()) joinBegun_ = true;
            if (grouped) openStreamGroup_ = group;
        } else if (LiveStream() && ModeNow() == MediaMode::Playing) {
            return BeginTries(gst::kStreamEndedText);
        } else if (ModeNow() == MediaMode::Playing) {
            // Stopped at the end: the position reads exactly the length, as the tick compares them.
            // What is still queued came too late to be gone into.
            queue_->Clear();
            actual_.ended = true;
            atEnd_ = true;
            lastPosition_ = length_;
            SetStateLater(GST_STATE_PAUSED);
        }
    }
    if (joinBegun_ && queue_->HandedOver() && JoinHeard()) GoOnIntoHandedOver();
}

bool GstMediaDevice::JoinBegunInTheSink() const
{
    return pipeline_->sinkBeganHandedOver && queue_->HandedOver();
}

bool GstMediaDevice::JoinHeard() const
{
    // Paused before it, the join is heard only once playing again.
    if (ModeNow() != MediaMode::Playing) return false;
    // Its segment comes right after its start: until then the next file is not heard.
    if (pipeline_->joinRunningNs < 0) return false;
    // Or the sink says so itself: it counts the next file from 0 only once it is heard.
    return !TimeToTheJoin() || gst::HeardPosition(*pipeline_) > 0;
}

std::optional<std::int64_t> GstMediaDevice::TimeToTheJoin() const
{
    const std::int64_t join = pipeline_->joinRunningNs;
    if (join < 0 || ModeNow() != MediaMode::Playing) return std::nullopt;
    const std::optional<std::int64_t> heard =
        gst::HeardRunningTime(pipeline_->playbin.get(), pipeline_->audioSink.get());
    if (!heard || *heard >= join) return std::nullopt;
    return join - *heard;
}

void GstMediaDevice::BreakPlayback(const std::string& message)
{
    QueryPosition();
    // Torn down at once, so a dead server gives one error and not one per read.
    worker_->Post([pipe = pipeline_] {
        gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL);
        DropBusMessages(pipe->bus.get());
    });
    // A file handed over and not begun is not gone into: Recover prerolls the open one again.
    queue_->Clear();
    actual_.broken = true;
    audioSinkSuspect_ = true;
    if (lastError_.empty()) lastError_ = message;
}

bool GstMediaDevice::Recover()
{
    if (!actual_.broken && !reconnect_) return true;
    std::string error;
    if (std::optional<EMCIDeviceError> failure = Preroll()) error = failure->what();
    if (!error.empty()) {
        if (Settled()) {
            SetStateLater(GST_STATE_NULL);
        } else {
            Abandon();
            EnsurePipeline();
        }
        // Still broken: it reads stopped.
        if (lastError_.empty()) lastError_ = error;
        return false;
    }
    actual_.broken = false;
    reconnect_ = false;
    if (!web_ && !atEnd_ && lastPosition_ > 0) SeekAndWait(std::int64_t{lastPosition_} * GST_MSECOND);
    return true;
}

void GstMediaDevice::PauseAndWait()
{
    worker_->Post([pipe = pipeline_] {
        // Asked while it still plays: once paused, the sink reads what it has been given, up to the
        // sound server's whole buffer ahead of what was heard.
        const std::int64_t heard = gst::HeardPosition(*pipe);
        pipe->pausedAtNs = heard;
        gst_element_set_state(pipe->playbin.get(), GST_STATE_PAUSED);
        gst_element_get_state(pipe->playbin.get(), nullptr, nullptr, kSettleTimeout);
        // The sound went on until the server stopped it, which the sink's clock, standing still
        // now, tells.
        pipe->pausedAtNs = gst::StoppedPosition(pipe->audioSink.get(), heard);
    });
    heldWherePaused_ = true;
}

void GstMediaDevice::StartPlaying()
{
    // A resume that only sets PLAYING again plays on what the sound server holds, but the sink then
    // places what comes next by the clock, which ran on while the states changed: some milliseconds
    // are skipped where the two meet, and more on a busy machine. A flushing seek to where the sound
    // stood as the pause stopped it misses less. Once the sink has begun the next file, though, the
    // rest of the open one is only in the server's buffer, and a seek would go into the next file:
    // that rest is played on.
    if (heldWherePaused_ && !JoinBegunInTheSink()) {
        const std::int64_t pausedAt = pipeline_->pausedAtNs;
        SeekAndWait(pausedAt >= 0 ? pausedAt : std::int64_t{QueryPosition()} * GST_MSECOND);
    }
    heldWherePaused_ = false;
    gst::ExpectSinkStart(pipeline_->audioSink.get());
    SetStateLater(GST_STATE_PLAYING);
    Want(MediaMode::Playing);
}

void GstMediaDevice::SeekAndWait(std::int64_t ns)
{
    heldWherePaused_ = false;
    seekTarget_ = ToMilliseconds(ns);
    worker_->Post([pipe = pipeline_, ns] {
        GstEvent* seek =
            gst_event_new_seek(1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                               GST_SEEK_TYPE_SET, ns, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        if (!gst_element_send_event(pipe->playbin.get(), seek)) return;
        // The flush has made the pipeline lose its preroll before send_event returns, so this waits
        // for the new one. Not an ASYNC_DONE from the bus: the bin gives it a seqnum of its own, and
        // one left over from an earlier pause would end the wait before the seek has landed. An
        // error during the seek stays on the bus for the next drain.
        gst_element_get_state(pipe->playbin.get(), nullptr, nullptr, kSettleTimeout);
    });
}

std::int32_t GstMediaDevice::QueryPosition()
{
    if (atEnd_) return length_;
    if (actual_.broken) return lastPosition_;
    // Mid-way through a state change or a seek the pipeline's answer is not yet what was asked.
    if (!Settled()) return lastPosition_;
    if (!pipeline_->segmentSinceStreamStart) return lastPosition_;
    // The sink counts in the file handed over, which no Pump has gone into yet: the device still
    // reads as the file before, as far into its end as the sound heard is (and paused, where the
    // pause found it).
    if (JoinBegunInTheSink()) {
        if (const std::optional<std::int64_t> left = TimeToTheJoin()) {
            lastPosition_ = std::clamp(length_ - ToMilliseconds(*left), lastPosition_, length_);
        }
        return lastPosition_;
    }
    // Paused, it stands where the sound stopped, which is where the resume goes on.
    if (heldWherePaused_ && pipeline_->pausedAtNs >= 0) {
        lastPosition_ = std::min(ToMilliseconds(pipeline_->pausedAtNs), length_);
        return lastPosition_;
    }
    // The audio sink alone knows, by what the sound server has played (asked for its position, it
    // answers what it has been handed, up to the server's buffer ahead of the sound when the server
    // began the stream late); asked, playbin asks every sink through its bins.
    gint64 ns = pipeline_->audioSink ? gst::HeardPosition(pipeline_->audioSink.get(), KeptPositionQuery()) : -1;
    if (ns >= 0 || (gst_element_query_position(pipeline_->playbin.get(), GST_FORMAT_TIME, &ns) && ns >= 0)) {
        std::int32_t ms = ToMilliseconds(ns);
        if (ms < seekTarget_ && seekTarget_ - ms <= kLandingSlackMs) ms = seekTarget_;
        // A stream has no length: its position is the time listened.
        lastPosition_ = LiveStream() ? listenedBefore_ + ms : std::min(ms, length_);
    }
    return lastPosition_;
}

void GstMediaDevice::QueryUnref::operator()(GstQuery* query) const
{
    gst_query_unref(query);
}

GstQuery* GstMediaDevice::KeptPositionQuery()
{
    if (!positionQuery_) positionQuery_.reset(gst_query_new_position(GST_FORMAT_TIME));
    return positionQuery_.get();
}

void GstMediaDevice::Play()
{
    RequireOpen();
    DrainBus();
    if (ModeNow() == MediaMode::Playing) return;
    // A stream the server ended is connected anew.
    if (LiveStream() && atEnd_) {
        LetStreamGo();
        atEnd_ = false;
    }
    if (PlayStationLater()) return;
    if (!Recover()) return;
    if (!LiveStream() && QueryPosition() >= length_) {
        SeekAndWait(0);
        atEnd_ = false;
        lastPosition_ = 0;
    }
    StartPlaying();
    Settle();
}

void GstMediaDevice::Stop()
{
    RequireOpen();
    DrainBus();
    if (ModeNow() == MediaMode::Playing && LiveStream()) {
        LetStreamGo();
    } else if (ModeNow() == MediaMode::Playing) {
        QueryPosition();
        PauseAndWait();
        Settle();
    }
    Want(MediaMode::Stopped);
    DropQueued();
}

void GstMediaDevice::Pause()
{
    RequireOpen();
    DrainBus();
    if (ModeNow() == MediaMode::Playing) {
        QueryPosition();
        if (LiveStream()) {
            LetStreamGo();
        } else {
            PauseAndWait();
        }
        Want(MediaMode::Paused);
        // Once the sink has begun the next file, the rest of the open one is only in the sound
        // server's buffer: kept there, it is heard on the resume, and then the next one. Taken back,
        // it would be played anew on a stream of its own, which the server ends before it starts.
        if (!JoinBegunInTheSink()) DropQueued();
        Settle();
    } else if (ModeNow() == MediaMode::Paused) {
        if (PlayStationLater()) return;
        if (!Recover()) return;
        StartPlaying();
        Settle();
    }
}

std::int32_t GstMediaDevice::Position()
{
    if (!open_) return 0;
    return QueryPosition();
}

void GstMediaDevice::SetPosition(std::int32_t ms)
{
    RequireOpen();
    DrainBus();
    // A station on air has nowhere to go.
    if (LiveStream()) return;
    const std::int32_t target = std::clamp(ms, 0, length_);
    // A medium that played to its end already stands there: the tick's move to the end then costs
    // nothing, whatever a damaged index would make of a seek.
    if (atEnd_ && target == length_ && ModeNow() != MediaMode::Playing) {
        Want(MediaMode::Stopped);
        return;
    }
    Want(MediaMode::Stopped);
    if (!DropQueued()) return;
    lastPosition_ = target;
    atEnd_ = false;
    if (!Recover()) return;
    PauseAndWait();
    // The very end is kept as the length itself: a seek there lands on whatever the last frame gives.
    const std::int64_t ns = target == length_ ? lengthNs_ : std::int64_t{target} * GST_MSECOND;
    SeekAndWait(ns);
    atEnd_ = target == length_;
    Settle();
}

std::int32_t GstMediaDevice::Length()
{
    RequireOpen();
    return length_;
}

MediaMode GstMediaDevice::Mode()
{
    if (!open_) return MediaMode::NotReady;
    return ModeNow();
}

MediaMode GstMediaDevice::ModeNow() const
{
    if (actual_.broken || (wanted_ == MediaMode::Playing && actual_.ended)) return MediaMode::Stopped;
    return wanted_;
}

void GstMediaDevice::Want(MediaMode mode)
{
    wanted_ = mode;
    actual_.ended = false;
}

void GstMediaDevice::GetDisplayRect(DisplayRect& rect)
{
    if (!open_ || natural_.width <= 0 || natural_.height <= 0) return;
    rect = natural_;
}

void GstMediaDevice::SetDisplayRect(const DisplayRect& rect)
{
    // The display is never shown, so no picture is drawn anywhere: the rectangle is taken, as the
    // loading rule gives it, and nothing more.
    (void)rect;
}

std::optional<std::string> GstMediaDevice::TakeLastError()
{
    if (lastError_.empty()) return std::nullopt;
    return std::exchange(lastError_, {});
}

std::string GstMediaDevice::QueuedNext()
{
    return queue_->Queued();
}

void GstMediaDevice::QueueNext(const std::string& path)
{
    if (path == queue_->Queued() || (!path.empty() && path == refusedNext_)) return;
    refusedNext_.clear();
    GaplessQueue::Entry next;
    if (!path.empty() && open_) {
        // Only what Open would take, nothing it refuses before the preroll, and nothing that is
        // plainly no media (a text file, an empty one): taking a file back costs the open one a
        // pipeline built anew. One that fails all the same is taken back when its error comes.
        struct stat info {};
        GCharPtr uri(gst_filename_to_uri(path.c_str(), nullptr));
        // Nor a stream of no length to be found: gone into, it would play as a track that has ended.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && uri && LooksLikeMedia(path) &&
            !gst::HasNoLengthToFind(path)) {
            next = {path, uri.get()};
        } else {
            refusedNext_ = path;
        }
    }
    ReplaceQueued(std::move(next));
}

void GstMediaDevice::GoOnIntoHandedOver()
{
    fileName_ = queue_->TakeHandedOver();
    GCharPtr uri(gst_filename_to_uri(fileName_.c_str(), nullptr));
    uri_ = uri ? uri.get() : "";
    ReadDuration();
    ReadNaturalSize();
    ReadTags();
    lastPosition_ = 0;
    seekTarget_ = 0;
    atEnd_ = false;
    pipeline_->sinkBeganHandedOver = false;
    pipeline_->joinRunningNs = -1;
    joinBegun_ = false;
    wentOn_ = fileName_;
}

std::string GstMediaDevice::TakeWentOn()
{
    return std::exchange(wentOn_, {});
}

bool GstMediaDevice::ReplaceQueued(GaplessQueue::Entry next)
{
    if (queue_->HandedOver() && !actual_.broken) return TakeBack(std::move(next));
    queue_->Clear();
    if (!next.path.empty()) queue_->Queue(std::move(next));
    return true;
}

bool GstMediaDevice::TakeBack(GaplessQueue::Entry next)
{
    // The pipeline has begun setting up the next file behind the open one. It is let go with all it
    // made of that file, whose threads may still be winding down and reporting: the open file gets
    // a pipeline of its own, where it stood, playing again when it played.
    queue_->Clear();
    joinBegun_ = false;
    const std::int32_t at = QueryPosition();
    const bool wasPlaying = ModeNow() == MediaMode::Playing;
    Abandon();
    EnsurePipeline();
    if (std::optional<EMCIDeviceError> failure = Preroll()) {
        BreakPlayback(failure->what());
        return false;
    }
    if (at > 0) SeekAndWait(std::int64_t{at} * GST_MSECOND);
    if (wasPlaying) StartPlaying();
    Settle();
    // Queued only now: what is left of the open file is likely read to its end already. The end
    // then comes as usual.
    if (!next.path.empty()) queue_->Queue(std::move(next));
    return true;
}

}  // namespace rorizu
