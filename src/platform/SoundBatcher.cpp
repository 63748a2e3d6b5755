#include "platform/SoundBatcher.h"

#include <mutex>

namespace rorizu {

namespace {

struct SoundBatch {
    GstElement element;
    GstPad* sinkPad;
    GstPad* srcPad;
    // The sound held, or null. Touched only on the streaming thread, or with it stopped.
    GstBuffer* held;
};

struct SoundBatchClass {
    GstElementClass parentClass;
};

gpointer parentClass = nullptr;

// Any raw sound: the batcher stands before the conversion to the output's one format.
GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));

SoundBatch* Self(GstObject* object)
{
    return reinterpret_cast<SoundBatch*>(object);
}

// A buffer that may join a batch: timed, and no break, gap or header in it.
bool Joinable(GstBuffer* buffer)
{
    return GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer) &&
           !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT) &&
           !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_RESYNC) &&
           !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_GAP) &&
           !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_HEADER);
}

GstClockTime EndOf(GstBuffer* buffer)
{
    return GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer);
}

// The held sound and the buffer follow on from each other: joined, the sink plays the buffer's
// samples where it would have played them alone (a step of a millisecond it would not mend either).
bool FollowsOn(GstBuffer* held, GstBuffer* buffer)
{
    const GstClockTime end = EndOf(held);
    const GstClockTime at = GST_BUFFER_PTS(buffer);
    return (end > at ? end - at : at - end) <= GST_MSECOND;
}

// The queue the batcher feeds holds enough sound that a batch held back starves nothing: a file
// read faster than it plays, not the start of one, a seek, or a station's stream coming as it plays.
// Not knowing what follows, the batcher holds nothing.
bool FarAhead(SoundBatch* self)
{
    GstPad* peer = gst_pad_get_peer(self->srcPad);
    if (!peer) return false;
    GstElement* next = gst_pad_get_parent_element(peer);
    gst_object_unref(peer);
    if (!next) return false;
    guint64 queued = 0;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(next), "current-level-time"))
        g_object_get(next, "current-level-time", &queued, nullptr);
    gst_object_unref(next);
    return queued >= kSoundAhead;
}

GstFlowReturn PushHeld(SoundBatch* self)
{
    GstBuffer* held = self->held;
    self->held = nullptr;
    return held ? gst_pad_push(self->srcPad, held) : GST_FLOW_OK;
}

void DropHeld(SoundBatch* self)
{
    if (self->held) gst_buffer_unref(self->held);
    self->held = nullptr;
}

GstFlowReturn Chain(GstPad*, GstObject* parent, GstBuffer* buffer)
{
    SoundBatch* self = Self(parent);
    const bool joinable = Joinable(buffer) && FarAhead(self);
    if (self->held && (!joinable || !FollowsOn(self->held, buffer))) {
        const GstFlowReturn flow = PushHeld(self);
        if (flow != GST_FLOW_OK) {
            gst_buffer_unref(buffer);
            return flow;
        }
    }
    if (!joinable) return gst_pad_push(self->srcPad, buffer);
    if (!self->held) {
        self->held = buffer;
    } else {
        const GstClockTime end = EndOf(buffer);
        const guint64 offsetEnd = GST_BUFFER_OFFSET_END(buffer);
        self->held = gst_buffer_append(self->held, buffer);
        GST_BUFFER_DURATION(self->held) = end - GST_BUFFER_PTS(self->held);
        GST_BUFFER_OFFSET_END(self->held) = offsetEnd;
    }
    return GST_BUFFER_DURATION(self->held) >= kSoundBatch ? PushHeld(self) : GST_FLOW_OK;
}

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    SoundBatch* self = Self(parent);
    const GstEventType type = GST_EVENT_TYPE(event);
    if (type == GST_EVENT_FLUSH_STOP) {
        DropHeld(self);
    } else if (GST_EVENT_IS_SERIALIZED(event)) {
        // What is held belongs before the event. A refusal downstream (a flush, say) is for the
        // next buffer to meet; the event goes on regardless.
        PushHeld(self);
    }
    return gst_pad_event_default(pad, parent, event);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition)
{
    SoundBatch* self = Self(GST_OBJECT(element));
    const GstStateChangeReturn result = GST_ELEMENT_CLASS(parentClass)->change_state(element, transition);
    // The pads are inactive now: no streaming thread is in Chain.
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) DropHeld(self);
    return result;
}

void Finalize(GObject* object)
{
    DropHeld(Self(GST_OBJECT(object)));
    G_OBJECT_CLASS(parentClass)->finalize(object);
}

void ClassInit(gpointer klass, gpointer)
{
    parentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Sound batcher", "Filter/Audio",
                                          "Joins raw sound into pieces of a tenth of a second", "Rorizu Player");
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    element->change_state = ChangeState;
}

void InstanceInit(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<SoundBatch*>(instance);
    self->held = nullptr;
    self->sinkPad = gst_pad_new_from_static_template(&sinkTemplate, "sink");
    gst_pad_set_chain_function(self->sinkPad, Chain);
    gst_pad_set_event_function(self->sinkPad, SinkEvent);
    GST_PAD_SET_PROXY_CAPS(self->sinkPad);
    GST_PAD_SET_PROXY_ALLOCATION(self->sinkPad);
    GST_PAD_SET_PROXY_SCHEDULING(self->sinkPad);
    gst_element_add_pad(GST_ELEMENT(instance), self->sinkPad);
    self->srcPad = gst_pad_new_from_static_template(&srcTemplate, "src");
    GST_PAD_SET_PROXY_CAPS(self->srcPad);
    GST_PAD_SET_PROXY_ALLOCATION(self->srcPad);
    GST_PAD_SET_PROXY_SCHEDULING(self->srcPad);
    gst_element_add_pad(GST_ELEMENT(instance), self->srcPad);
}

}  // namespace

void RegisterSoundBatcher()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const GType type = g_type_register_static_simple(GST_TYPE_ELEMENT, "RorizuSoundBatch", sizeof(SoundBatchClass),
                                                         ClassInit, sizeof(SoundBatch), InstanceInit, GTypeFlags(0));
        gst_element_register(nullptr, "rorizusoundbatch", GST_RANK_NONE, type);
    });
}

}  // namespace rorizu
