#include "platform/GstHeardJoin.h"

namespace rorizu::gst {

std::optional<std::int64_t> HeardRunningTime(GstElement* pipeline)
{
    GstClock* clock = gst_element_get_clock(pipeline);
    if (!clock) return std::nullopt;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(pipeline);
    GstClockTime latency = gst_pipeline_get_latency(GST_PIPELINE(pipeline));
    if (!GST_CLOCK_TIME_IS_VALID(latency)) latency = 0;
    if (!GST_CLOCK_TIME_IS_VALID(now) || !GST_CLOCK_TIME_IS_VALID(base)) return std::nullopt;
    return static_cast<std::int64_t>(now) - static_cast<std::int64_t>(base) - static_cast<std::int64_t>(latency);
}

std::int64_t SegmentStartRunningTime(const GstSegment& segment, std::int64_t padOffset)
{
    if (segment.format != GST_FORMAT_TIME) return -1;
    const guint64 start = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, segment.start);
    if (!GST_CLOCK_TIME_IS_VALID(start)) return -1;
    return static_cast<std::int64_t>(start) + padOffset;
}

}  // namespace rorizu::gst
