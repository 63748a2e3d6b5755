#include "platform/SinkClockGuard.h"

#include <gst/audio/audio.h>

namespace rorizu::gst {

namespace {

// How long after a start's calibration is first seen the clock is left alone. A read 10 ms after it
// was never seen to go wrong in hundreds of starts; the timing request whose time libpulse adds
// takes well under a millisecond on an idle machine.
constexpr gint64 kSettleUs = 30'000;
// A start that sets no calibration of its own (one at the stream's end starts at once): by then the
// stream has long been going.
constexpr gint64 kNoCalibrationUs = 2'000'000;

// Kept on the sink itself, which frees it with itself; read and written under its object lock.
struct StartWatch {
    gboolean expecting;
    GstClockTime calibrationBefore;
    GstClockTime calibrationSeen;
    gint64 markedAt;
    gint64 seenAt;
};

GQuark WatchQuark()
{
    static const GQuark quark = g_quark_from_static_string("rorizu-sink-start-watch");
    return quark;
}

// Under the sink's object lock.
StartWatch& WatchOf(GstElement* sink)
{
    auto* watch = static_cast<StartWatch*>(g_object_get_qdata(G_OBJECT(sink), WatchQuark()));
    if (!watch) {
        watch = g_new0(StartWatch, 1);
        g_object_set_qdata_full(G_OBJECT(sink), WatchQuark(), watch, g_free);
    }
    return *watch;
}

GstClockTime CalibrationNow(GstElement* sink)
{
    if (!GST_IS_AUDIO_BASE_SINK(sink)) return 0;
    GST_OBJECT_LOCK(sink);
    GstClock* clock = GST_AUDIO_BASE_SINK(sink)->provided_clock;
    if (clock) gst_object_ref(clock);
    GST_OBJECT_UNLOCK(sink);
    if (!clock) return 0;
    GstClockTime internal = 0, external = 0, num = 1, denom = 1;
    gst_clock_get_calibration(clock, &internal, &external, &num, &denom);
    gst_object_unref(clock);
    return external;
}

}  // namespace

void ExpectSinkStart(GstElement* sink)
{
    if (!sink) return;
    const GstClockTime before = CalibrationNow(sink);
    GST_OBJECT_LOCK(sink);
    StartWatch& watch = WatchOf(sink);
    watch.expecting = TRUE;
    watch.calibrationBefore = before;
    watch.calibrationSeen = GST_CLOCK_TIME_NONE;
    watch.markedAt = g_get_monotonic_time();
    GST_OBJECT_UNLOCK(sink);
}

bool SinkClockReadable(GstElement* sink, GstClockTime external)
{
    const gint64 now = g_get_monotonic_time();
    // The calibration's external time is the pipeline's clock when the sink set it: how long ago that
    // was counts, not when a read first saw it (the first read may be the pause itself).
    GstClock* pipelineClock = gst_element_get_clock(sink);
    const GstClockTime clockNow = pipelineClock ? gst_clock_get_time(pipelineClock) : GST_CLOCK_TIME_NONE;
    if (pipelineClock) gst_object_unref(pipelineClock);
    GST_OBJECT_LOCK(sink);
    StartWatch& watch = WatchOf(sink);
    bool readable = !watch.expecting;
    if (!readable && external != watch.calibrationBefore) {
        if (external != watch.calibrationSeen) {
            watch.calibrationSeen = external;
            watch.seenAt = now;
        }
        if (GST_CLOCK_TIME_IS_VALID(clockNow) && clockNow >= external)
            readable = GST_CLOCK_DIFF(external, clockNow) >= kSettleUs * GST_USECOND;
        else
            readable = now - watch.seenAt >= kSettleUs;
    } else if (!readable) {
        readable = now - watch.markedAt >= kNoCalibrationUs;
    }
    if (readable) watch.expecting = FALSE;
    GST_OBJECT_UNLOCK(sink);
    return readable;
}

}  // namespace rorizu::gst
