#include <gst/pbutils/pbutils.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/AdtsDuration.h"
#include "platform/AsfDuration.h"
#include "platform/GstAudioOutput.h"
#include "platform/GstBusMessages.h"
#include "platform/GstHandles.h"
#include "platform/GstMediaDevice.h"
#include "platform/GstPipeline.h"
#include "platform/GstStreamNews.h"
#include "platform/GstStreamingHooks.h"
#include "platform/GstTrackTags.h"
#include "platform/HiddenVideo.h"
#include "platform/Mp3Duration.h"
#include "platform/SoundServerProbe.h"
#include "platform/StallClock.h"
#include "platform/UnknownLength.h"
#include "platform/WmaDecoder.h"

// The device's open: the pipeline made, the file prerolled on the pipeline's thread and waited for,
// bounded, and what the file holds read (its length, its picture's size, its tags).
namespace rorizu {

using gst::DropBusMessages;
using gst::GstErrorText;
using gst::kUnknownError;
using gst::NoAnswer;
using gst::ToMilliseconds;

namespace {

// A preroll still going after this has the sound server asked whether it answers at all (a file
// may be slow; a server stopped or swapped out never answers), and the caller is let keep its
// window answering while it waits.
constexpr std::chrono::milliseconds kQuietBound{50};
// A server that has left a question unanswered this long does not answer; one that answers, however
// slowly, is asked again after the interval while the wait lasts.
constexpr std::chrono::milliseconds kServerSilenceBound{2000};
constexpr std::chrono::milliseconds kServerAskInterval{500};
// While the server answers, a file may take as long to open as the machine's other work makes it:
// an open fails only when the pipeline's threads have stood still this long (a file system that
// does not answer, say). They have worked in a second when they used this much of a core in it,
// far more than the watch on the server costs.
constexpr std::chrono::seconds kStillBound{20};
constexpr std::chrono::milliseconds kStillWindow{1000};
constexpr std::chrono::milliseconds kStillWork{20};
constexpr const char* kOpenStandsStill = "The file did not open: reading it has stood still for 20 seconds";

// The play flags: audio alone. Nothing ever shows the pictures, so no video is rendered (its
// stream is still there, with the size in its caps); no subtitles, no software volume (the system's
// wave volume is the one volume).
constexpr guint kPlayFlagAudio = 1u << 1;
// Time for the sound output to start moving once the pipeline plays (see EnsurePipeline). Every
// start, resume and seek is heard this much later: 40 ms made a seek heard 39 ms after the release.
// Without it a resume skipped 6 to 10 ms with other work on the machine, and up to 14 ms has been
// seen; with 10 ms it still skipped a few frames now and then, with 15 and 20 none on an idle
// core. On a core shared with a thread that never sleeps, 20 ms let a resume skip up to 23 ms.
constexpr GstClockTime kStartLatency = 40 * GST_MSECOND;

// MP3 decoders all share one rank, and the tie goes to libav's by name. libav's plugin brings some
// 30 MiB of libraries into the process (video codecs, filters, speech synthesis, TLS) and costs
// twice the CPU; mpg123 decodes MP3 alone. WMA is decoded by libavcodec without that plugin (see
// WmaDecoder.h); the pictures of a WMV are not decoded at all.
void PreferMpg123ForMp3()
{
    const GstObjectPtr<GstPluginFeature> feature(gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec"));
    if (!feature) return;
    gst_plugin_feature_set_rank(feature.get(), GST_RANK_PRIMARY);
}

void InitGstreamer()
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* raw = nullptr;
        if (!gst_init_check(nullptr, nullptr, &raw)) {
            GErrorPtr error(raw);
            failure = error && error->message && *error->message ? error->message : kUnknownError;
            return;
        }
        gst_pb_utils_init();
        PreferMpg123ForMp3();
        RegisterWmaDecoder();
    });
    if (!failure.empty()) throw EMCIDeviceError(failure);
}

}  // namespace

// An open's or a recovery's preroll, run on the pipeline's thread and waited for on the caller's.
struct GstMediaDevice::PrerollJob {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::optional<EMCIDeviceError> failure;
    // The audio output in use is PulseAudio's (or may be, while it is being chosen).
    bool pulse = true;
    bool chosen = false;
    // The group of streams playbin began the file with, when it said so by the preroll.
    std::optional<unsigned> streamGroup;
    // Set by the caller that gave up waiting: what has not started yet is left undone.
    std::atomic<bool> cancelled{false};

    void Finish(std::optional<EMCIDeviceError> why)
    {
        {
            std::lock_guard lock(mutex);
            failure = std::move(why);
            done = true;
        }
        changed.notify_all();
    }
};

void GstMediaDevice::EnsurePipeline()
{
    if (pipeline_) return;
    InitGstreamer();
    GstElementPtr playbin = AdoptElement(gst_element_factory_make("playbin", nullptr));
    GstElementPtr videoSink = AdoptElement(gst_element_factory_make("fakesink", nullptr));
    if (!playbin || !videoSink) FailOpen(EMCIDeviceError(GstErrorText(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN)));
    GstBusPtr bus(gst_element_get_bus(playbin.get()));
    auto pipeline = std::make_shared<Pipeline>();
    pipeline->playbin = std::move(playbin);
    pipeline->bus = std::move(bus);
    pipeline->queue = queue_;
    pipeline->news = news_;
    pipeline_ = std::move(pipeline);
    worker_ = std::make_unique<PipelineThread>();
    stalled_ = false;
    gst::ConnectStreamingHooks(*pipeline_);
    // The display window is never shown: the pictures are neither decoded nor rendered; the
    // video stream's caps still carry the natural size. (Rendered, even into a fake sink, a
    // picture stream keeps playbin from going on into the next file: it stalls at the end.)
    LeaveVideoUndecoded(pipeline_->playbin.get());
    g_object_set(pipeline_->playbin.get(), "video-sink", videoSink.get(), "flags", kPlayFlagAudio, nullptr);
    // The audio sink times the first sample after a start, a resume or a seek by the clock at the
    // moment the pipeline went playing; the state change and the sound server's uncorking take
    // some milliseconds more, and the sink clips what it then finds late: 4 to 14 ms of sound were
    // never heard. The latency gives them the time.
    gst_pipeline_set_latency(GST_PIPELINE(pipeline_->playbin.get()), kStartLatency);
    audioSinkSuspect_ = true;
}

std::string GstMediaDevice::AboutTheFile(const std::string& message) const
{
    std::string text = message.empty() ? kUnknownError : message;
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A name longer than any path names no file: its start and its end say which line it was, and
    // a playlist line of megabytes is not copied from handler to handler.
    constexpr std::size_t kQuotedEnds = PATH_MAX;
    const std::string_view name = fileName_;
    const std::string quoted = name.size() <= 2 * kQuotedEnds ? fileName_
                                                              : std::string(name.substr(0, kQuotedEnds)) + "\u2026" +
                                                                    std::string(name.substr(name.size() - kQuotedEnds));
    return text + ": \"" + quoted + "\"";
}

void GstMediaDevice::FailOpen(const EMCIDeviceError& error)
{
    if (pipeline_) {
        // A pipeline held by what it was waiting for is let go rather than waited for.
        if (Settled()) {
            worker_->Post([pipe = pipeline_] {
                gst_element_set_state(pipe->playbin.get(), GST_STATE_NULL);
                DropBusMessages(pipe->bus.get());
            });
            Settle();
        }
        if (!Settled()) Abandon();
    }
    queue_->Clear();
    // The output may be the cause; the next open chooses it afresh.
    audioSinkSuspect_ = true;
    open_ = false;
    wanted_ = MediaMode::NotReady;
    if (*error.what() == '\0') throw EMCIDeviceError(kUnknownError, error.Kind());
    throw error;
}

void GstMediaDevice::Open()
{
    Close();
    // A pipeline still busy with what came before (a server that stopped answering) is not waited
    // for: the new file gets a pipeline of its own, and the server is asked at once.
    const bool held = !Settled();
    if (held) Abandon();
    EnsurePipeline();

    // No file has a name this long: the system refuses it before looking, and the pipeline would
    // only copy it from element to element to say so.
    if (fileName_.size() >= PATH_MAX) FailOpen(EMCIDeviceError(AboutTheFile(std::strerror(ENAMETOOLONG))));
    // An http(s) address is played from the network as it is; every other name is a path of a
    // local file, made into a URI here, never taken as one.
    web_ = gst::IsWebAddress(fileName_);
    if (web_) {
        uri_ = fileName_;
    } else {
        // filesrc would block for ever opening a FIFO that nobody writes; directories it reports itself.
        struct stat info {};
        if (::stat(fileName_.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            FailOpen(EMCIDeviceError(AboutTheFile(GstErrorText(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ))));
        }
        GError* rawError = nullptr;
        GCharPtr uri(gst_filename_to_uri(fileName_.c_str(), &rawError));
        GErrorPtr uriError(rawError);
        if (!uri)
            FailOpen(EMCIDeviceError(AboutTheFile(uriError && uriError->message ? uriError->message : kUnknownError)));
        uri_ = uri.get();
    }
    if (web_) {
        open_ = true;
        wanted_ = MediaMode::Stopped;
        actual_ = {};
        seekTarget_ = 0;
        return ConnectLater();
    }

    if (std::optional<EMCIDeviceError> failure = Preroll(held)) {
        // One about the file names it; the sound output's is the same whatever the file.
        if (failure->Kind() == DeviceErrorKind::Output) FailOpen(*failure);
        FailOpen(EMCIDeviceError(AboutTheFile(failure->what()), failure->Kind()));
    }

    ReadDuration();
    // Played as a track of no length, a file would end at once and be skipped without a word; a
    // station's stream has none, and is live.
    if (lengthNs_ <= 0 && !web_) FailOpen(EMCIDeviceError(AboutTheFile(gst::NoLengthText(pipeline_->playbin.get()))));
    ReadNaturalSize();
    ReadTags();
    open_ = true;
    wanted_ = MediaMode::Stopped;
    actual_ = {};
    lastPosition_ = 0;
    seekTarget_ = 0;
    atEnd_ = false;
}

std::optional<EMCIDeviceError> GstMediaDevice::Preroll(bool askServerAtOnce)
{
    heldWherePaused_ = false;
    auto job = std::make_shared<PrerollJob>();
    const bool choose = audioSinkSuspect_;
    job->pulse = choose || pulseSink_;
    worker_->Post([pipe = pipeline_, job, choose, uri = uri_, outputs = outputs_] {
        if (job->cancelled) return job->Finish(NoAnswer());
        if (choose) {
            bool pulse = false;
            const std::optional<std::string> error = gst::ChooseAudioSink(*pipe, outputs, pulse);
            {
                std::lock_guard lock(job->mutex);
                job->pulse = pulse;
                job->chosen = !error;
            }
            if (error) return job->Finish(EMCIDeviceError(*error, DeviceErrorKind::Output));
        }
        // Set afresh each time: a pipeline made anew after one was let go has none yet.
        g_object_set(pipe->playbin.get(), "uri", uri.c_str(), nullptr);
        DropBusMessages(pipe->bus.get());
        pipe->demuxers = 0;
        pipe->sinkBeganHandedOver = false;
        pipe->joinRunningNs = -1;
        pipe->flow.Clear();
        std::optional<guint> group;
        std::optional<gst::PipelineFailure> failed =
            gst::PrerollPipeline(pipe->playbin.get(), pipe->bus.get(), job->cancelled, group);
        std::optional<EMCIDeviceError> failure;
        if (failed && gst::IsWebAddress(uri)) {
            const std::string playlist = gst::ServedPlaylistOf(pipe->playbin.get());
            failure = playlist.empty()
                          ? gst::WithNetworkReason(uri, std::move(*failed))
                          : EMCIDeviceError("The server sends a station's playlist (" + playlist + "), not a stream",
                                            DeviceErrorKind::Playlist);
        } else if (failed) {
            failure = std::move(failed->error);
        }
        {
            std::lock_guard lock(job->mutex);
            job->streamGroup = group;
        }
        job->Finish(std::move(failure));
    });
    std::optional<EMCIDeviceError> failure =
        WaitForPreroll(*job, askServerAtOnce ? std::chrono::milliseconds(0) : kQuietBound);
    std::lock_guard lock(job->mutex);
    openStreamGroup_ = job->streamGroup;
    if (job->chosen) {
        audioSinkSuspect_ = false;
        pulseSink_ = job->pulse;
    }
    return failure;
}

std::optional<EMCIDeviceError> GstMediaDevice::WaitForPreroll(PrerollJob& job, std::chrono::milliseconds quiet)
{
    const auto start = std::chrono::steady_clock::now();
    std::optional<ServerWatch> server;
    StallClock stall(kStillWindow, kStillWork);
    for (;;) {
        bool pulse = false;
        {
            std::unique_lock lock(job.mutex);
            if (job.changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return job.done; })) return job.failure;
            pulse = job.pulse;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // A slow file, a slow machine or a server that does not answer: only the server can say
        // whether it is the last, and it is asked for as long as the wait lasts.
        if (!server && waited >= quiet && pulse) server.emplace(kServerSilenceBound, kServerAskInterval);
        if (server && server->Silent()) {
            job.cancelled = true;
            return NoAnswer();
        }
        if (stall.StillFor() >= kStillBound) {
            job.cancelled = true;
            return EMCIDeviceError(kOpenStandsStill);
        }
        if (waited >= kQuietBound && waiting_) waiting_();
    }
}

void GstMediaDevice::ReadDuration()
{
    // Read once: the length must not move while the track plays, even when the demuxer later
    // revises its guess.
    gint64 ns = -1;
    const bool answered = gst_element_query_duration(pipeline_->playbin.get(), GST_FORMAT_TIME, &ns) && ns > 0;
    // An MP3 without a Xing/Info header: the parser answers only once it has read a while, and then
    // with a guess from the bit rate of what it has read, wrong for a variable rate. How far it has
    // read depends on when it is asked (an open's preroll, a join after seconds of sound buffered),
    // so its answer is not taken even when it has one. Counting the frames is exact.
    std::optional<Mp3Frames> frames;
    if (!answered || StartsWithHeaderlessMp3(fileName_)) frames = ScanMp3File(fileName_);
    if (frames) {
        lengthNs_ = static_cast<std::int64_t>(gst_util_uint64_scale(static_cast<guint64>(frames->samples), GST_SECOND,
                                                                    static_cast<guint64>(frames->sampleRate)));
    } else if (answered) {
        lengthNs_ = ns;
    } else if (auto adts = ScanAdtsFile(fileName_)) {
        // Raw AAC: the parser knows no length until it has read a while, and then only guesses.
        lengthNs_ = static_cast<std::int64_t>(gst_util_uint64_scale(static_cast<guint64>(adts->samples), GST_SECOND,
                                                                    static_cast<guint64>(adts->sampleRate)));
    } else if (auto ms = AsfPacketsMilliseconds(fileName_)) {
        // An ASF header whose play duration is none or less than its preroll gives no length (the
        // source's repair of it made the demuxer know better, unless the file changed meanwhile):
        // its packets say how long it really is.
        lengthNs_ = *ms * static_cast<std::int64_t>(GST_MSECOND);
    } else {
        lengthNs_ = 0;
    }
    length_ = ToMilliseconds(lengthNs_);
}

void GstMediaDevice::ReadNaturalSize()
{
    natural_ = {};
    gint videoStreams = 0;
    g_object_get(pipeline_->playbin.get(), "n-video", &videoStreams, nullptr);
    if (videoStreams <= 0) return;

    GstPad* rawPad = nullptr;
    g_signal_emit_by_name(pipeline_->playbin.get(), "get-video-pad", 0, &rawPad);
    GstPadPtr pad(rawPad);
    GstCapsPtr caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
    if (!caps) {
        GstElement* rawSink = nullptr;
        g_object_get(pipeline_->playbin.get(), "video-sink", &rawSink, nullptr);
        GstElementPtr sink(rawSink);
        GstPadPtr sinkPad(sink ? gst_element_get_static_pad(sink.get(), "sink") : nullptr);
        caps.reset(sinkPad ? gst_pad_get_current_caps(sinkPad.get()) : nullptr);
    }
    natural_ = NaturalSizeFromCaps(caps.get());
}

void GstMediaDevice::ReadTags()
{
    // What reached the first audio stream, the container's tags among them; a video without sound
    // says it on its picture's stream.
    GstTagList* raw = nullptr;
    g_signal_emit_by_name(pipeline_->playbin.get(), "get-audio-tags", 0, &raw);
    if (!raw) g_signal_emit_by_name(pipeline_->playbin.get(), "get-video-tags", 0, &raw);
    const GstTagListPtr tags(raw);
    TrackTags read = tags ? TrackTagsFrom(tags.get(), tags_.picture) : TrackTags{};
    // Left as they were when they say the same: a reader then sees the same picture, not a copy.
    if (!(read == tags_)) tags_ = std::move(read);
}

}  // namespace rorizu
