/*
 * Puts a probe on the source pad of an auparse element that swaps time segments which would end at
 * once for copies with no stop. Other events, and segments whose stop lies past their start, pass
 * through unchanged.
 */
#include "platform/AuSegment.h"

#include <cstring>

#include "platform/GstHandles.h"

namespace rorizu::gst {

namespace {

GstPadProbeReturn OpenTheEnd(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT) return GST_PAD_PROBE_OK;
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    // A seek to the start makes one from 0 to 0: it ends at once just the same.
    if (!segment || segment->format != GST_FORMAT_TIME || !GST_CLOCK_TIME_IS_VALID(segment->stop) ||
        segment->stop > segment->start || (segment->stop == segment->start && segment->stop != 0)) {
        return GST_PAD_PROBE_OK;
    }
    GstSegment mended;
    gst_segment_copy_into(segment, &mended);
    mended.stop = GST_CLOCK_TIME_NONE;
    GstEvent* replacement = gst_event_new_segment(&mended);
    gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
    // The parsed segment belongs to the old event, so the copy and the sequence number are taken
    // before this reference is dropped; the replacement then takes its slot.
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replacement;
    return GST_PAD_PROBE_OK;
}

}  // namespace

void KeepAuSegmentsOpenEnded(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    // The factory's name is compared, since an element's own name can be chosen freely.
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "auparse") != 0) return;
    GstPadPtr pad(gst_element_get_static_pad(element, "src"));
    if (!pad) return;
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OpenTheEnd, nullptr, nullptr);
}

}  // namespace rorizu::gst
