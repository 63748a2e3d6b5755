#pragma once
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/CrossThreadCallback.h"
#include "platform/GaplessQueue.h"
#include "platform/GstHandles.h"
#include "platform/GstHeardJoin.h"
#include "platform/GstMediaDevice.h"
#include "platform/PulseLoopKeeper.h"
#include "platform/SoundFlow.h"

// What GstMediaDevice's parts share: the playbin with what its streaming threads reach. Seen only by
// the files of the device.
namespace rorizu {

// Who is told, from a streaming thread, that the pipeline has news. Shared with every pipeline the
// device has made, so that a streaming thread of one let go never reaches a device gone meanwhile.
struct GstMediaDevice::NewsLine {
    CrossThreadCallback callback;

    void Tell() { callback.Call(); }
};

// What the streaming threads reach: their callbacks are given this, never the device, since a
// pipeline let go may still run after the device has made another one or has gone.
struct GstMediaDevice::Pipeline {
    // First, so that it goes last: the playbin's sinks leave READY before the keeper does.
    std::shared_ptr<PulseLoopKeeper> pulseLoop;
    // Demuxers plugged since the last open began, counted on the streaming threads.
    std::atomic<int> demuxers{0};
    // The audio sink has had a segment since its last stream start: until then it still answers a
    // position in the stream before, and after going on into the next file would read as the end
    // of the one before for a moment.
    std::atomic<bool> segmentSinceStreamStart{true};
    // The audio sink has begun the file handed over: its position is that file's, which the device
    // reads only once a Pump has taken it into that file.
    std::atomic<bool> sinkBeganHandedOver{false};
    // Where the sound stood when the last pause (or stop) stopped it, in the stream's time; -1 when
    // the sink could not tell.
    std::atomic<std::int64_t> pausedAtNs{-1};
    // The running time at which the file handed over is first heard; -1 until the sink has its
    // segment, or when it cannot tell.
    std::atomic<std::int64_t> joinRunningNs{-1};
    // How much sound has reached the audio sink lately, against the time it takes to play.
    SoundFlow flow;
    GstElementPtr playbin;
    GstBusPtr bus;
    GstElementPtr audioSink;  // the sink itself, inside the bin that playbin is given
    std::shared_ptr<GaplessQueue> queue;
    std::shared_ptr<NewsLine> news;
};

namespace gst {

// The position of the sound being played now (GstHeardJoin.h); -1 when it cannot be told.
inline std::int64_t HeardPosition(GstMediaDevice::Pipeline& pipe)
{
    return HeardPosition(pipe.audioSink.get());
}

inline std::int32_t ToMilliseconds(std::int64_t ns)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ns / GST_MSECOND, 0, INT32_MAX));
}

}  // namespace gst
}  // namespace rorizu
