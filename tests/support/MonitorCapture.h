#pragma once
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "TestKit.h"

// The sound server's output (the monitor of the default sink) captured in this process, so that
// what a test or a benchmark does and what is heard are read on one clock: one pipeline, and one
// thread that hands each buffer, as it arrives, to the recorder that keeps what it needs of it.
namespace rorizu::test {

using Clock = std::chrono::steady_clock;

struct GstObjectDeleter {
    void operator()(gpointer p) const { gst_object_unref(p); }
};
struct GstSampleDeleter {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// A buffer's frames, readable while this lives.
class MappedBuffer {
public:
    explicit MappedBuffer(GstBuffer* buffer) : buffer_(buffer), mapped_(gst_buffer_map(buffer, &map_, GST_MAP_READ)) {}
    ~MappedBuffer()
    {
        if (mapped_) gst_buffer_unmap(buffer_, &map_);
    }
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    bool Mapped() const { return mapped_; }
    // Left and right, interleaved, whole frames only.
    std::span<const std::int16_t> Samples() const
    {
        return {reinterpret_cast<const std::int16_t*>(map_.data), map_.size / 4 * 2};
    }

private:
    GstBuffer* buffer_;
    GstMapInfo map_{};
    bool mapped_;
};

// One buffer of the monitor: 16-bit frames at 44.1 kHz.
struct CapturedBuffer {
    std::span<const std::int16_t> samples;
    // When the pull returned it: the capture time of its last frame, the ones before it earlier.
    Clock::time_point arrived;
    // The source lost samples before this buffer.
    bool discontinuous = false;

    std::size_t Frames() const { return samples.size() / 2; }
    std::int16_t Left(std::size_t frame) const { return samples[2 * frame]; }
    std::int16_t Right(std::size_t frame) const { return samples[2 * frame + 1]; }
};

class MonitorCapture {
public:
    struct Settings {
        // How long a recording may wait to be taken in before samples are lost.
        std::chrono::microseconds buffered;
        // How much sound each buffer holds.
        std::chrono::microseconds period;
        // Whether the source stamps its buffers with the time they were captured.
        bool timestamped = false;
    };
    using Take = std::function<void(const CapturedBuffer&)>;

    // Records from here on; `take` runs on the capture's thread, for every buffer, until the
    // capture is destroyed. Whoever `take` feeds must outlive the capture.
    MonitorCapture(const Settings& settings, Take take) : take_(std::move(take))
    {
        gst_init(nullptr, nullptr);
        const std::string description =
            "pulsesrc device=@DEFAULT_MONITOR@ buffer-time=" + std::to_string(settings.buffered.count()) +
            " latency-time=" + std::to_string(settings.period.count()) +
            (settings.timestamped ? " do-timestamp=true" : "") +
            " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! appsink name=sink sync=false max-buffers=0";
        GError* raw = nullptr;
        pipeline_.reset(gst_parse_launch(description.c_str(), &raw));
        const std::unique_ptr<GError, GErrorDeleter> error(raw);
        if (!pipeline_) {
            error_ = error ? error->message : "no recording pipeline";
            return;
        }
        sink_.reset(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "sink"));
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            error_ = "the monitor cannot be recorded";
            return;
        }
        thread_ = std::thread([this] { Pull(); });
    }
    ~MonitorCapture()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    }
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    // Empty while it records; else why it cannot.
    const std::string& error() const { return error_; }

    // Waits up to `bound` until `frames` frames have been taken in: the server's monitor really
    // runs, so that no sound played after this returns begins before the recording does.
    bool WaitUntilRecording(std::size_t frames, std::chrono::milliseconds bound = std::chrono::seconds(20)) const
    {
        return WaitUntil([&] { return taken_ >= frames; }, bound);
    }

private:
    void Pull()
    {
        while (!stop_) {
            const std::unique_ptr<GstSample, GstSampleDeleter> sample(
                gst_app_sink_try_pull_sample(GST_APP_SINK(sink_.get()), 20 * GST_MSECOND));
            const auto arrived = Clock::now();
            if (!sample) continue;
            GstBuffer* buffer = gst_sample_get_buffer(sample.get());
            const MappedBuffer map(buffer);
            if (!map.Mapped()) continue;
            const CapturedBuffer captured{map.Samples(), arrived, GST_BUFFER_IS_DISCONT(buffer) != 0};
            take_(captured);
            taken_ += captured.Frames();
        }
    }

    Take take_;
    std::unique_ptr<GstElement, GstObjectDeleter> pipeline_;
    std::unique_ptr<GstElement, GstObjectDeleter> sink_;
    std::string error_;
    std::atomic<std::size_t> taken_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace rorizu::test
