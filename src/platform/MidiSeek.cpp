/*
 * Rewrites the output of a MIDI parser through a probe on its source pad. Each segment event
 * stores its start; buffers stamped earlier than that are then dropped or moved to it, and later
 * ones pass untouched. The stored start belongs to the probe and is freed with it.
 */
#include "platform/MidiSeek.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "platform/GstHandles.h"

namespace rorizu::gst {

namespace {

// The start of one parser's segment: the time of the events that come before it.
struct SegmentStart {
    std::atomic<GstClockTime> start{0};
};

constexpr guint8 kTimingTick = 0xF9;

// A note-on has a status byte from 0x90 to 0x9F, and one with velocity 0 is really a note-off. So
// 90 3C 40 begins a note, while 90 3C 00 does not and is sent on.
bool BeginsANote(const guint8* event, gsize size)
{
    return size >= 3 && (event[0] & 0xF0) == 0x90 && event[2] > 0;
}

GstPadProbeReturn TakeWhatComesBeforeTheStart(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& segment = *static_cast<SegmentStart*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* s = nullptr;
            gst_event_parse_segment(event, &s);
            // A segment not in time format has no usable start; with 0, no buffer counts as early.
            segment.start = s && s->format == GST_FORMAT_TIME ? s->start : 0;
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) return GST_PAD_PROBE_OK;
    const GstClockTime start = segment.start;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    // A buffer without a timestamp cannot be placed before or after the start, so it passes as it
    // is.
    if (!GST_CLOCK_TIME_IS_VALID(pts) || pts >= start) return GST_PAD_PROBE_OK;
    GstMapInfo map{};
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
    const bool drop = map.size == 0 || map.data[0] == kTimingTick || BeginsANote(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    if (drop) return GST_PAD_PROBE_DROP;
    // This may give back a copy and release the old buffer, so the pointer has to be stored in the
    // probe info again below.
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = start;
    GST_BUFFER_DTS(buffer) = start;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

void FreeSegmentStart(gpointer data)
{
    const std::unique_ptr<SegmentStart> owned(static_cast<SegmentStart*>(data));
}

}  // namespace

void LandMidiSeeksAtOnce(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "midiparse") != 0) return;
    GstPadPtr pad(gst_element_get_static_pad(element, "src"));
    if (!pad) return;
    gst_pad_add_probe(pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      TakeWhatComesBeforeTheStart, std::make_unique<SegmentStart>().release(), FreeSegmentStart);
}

}  // namespace rorizu::gst
