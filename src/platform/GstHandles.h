#pragma once
#include <gst/gst.h>

#include <memory>

// Owning handles for the GStreamer and GLib objects the platform layer holds. Each deleter is the
// object's own release function, so no code path unrefs by hand.
namespace rorizu {

struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
template <class T>
using GstObjectPtr = std::unique_ptr<T, GstObjectUnref>;
using GstElementPtr = GstObjectPtr<GstElement>;
using GstBusPtr = GstObjectPtr<GstBus>;
using GstPadPtr = GstObjectPtr<GstPad>;

struct GstMessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using GstMessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;

struct GstCapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
using GstCapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;

struct GstEventUnref {
    void operator()(GstEvent* event) const { gst_event_unref(event); }
};
using GstEventPtr = std::unique_ptr<GstEvent, GstEventUnref>;

struct GstSampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using GstSamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;

struct GstTagListUnref {
    void operator()(GstTagList* tags) const { gst_tag_list_unref(tags); }
};
using GstTagListPtr = std::unique_ptr<GstTagList, GstTagListUnref>;

struct GstStructureFree {
    void operator()(GstStructure* structure) const { gst_structure_free(structure); }
};
using GstStructurePtr = std::unique_ptr<GstStructure, GstStructureFree>;

struct GstIteratorFree {
    void operator()(GstIterator* iterator) const { gst_iterator_free(iterator); }
};
using GstIteratorPtr = std::unique_ptr<GstIterator, GstIteratorFree>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFreeChars {
    void operator()(gchar* text) const { g_free(text); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeChars>;

// GLib's own objects (GIO's sockets among them) and parsed addresses.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

// A new element or pad comes with a floating reference; sinking it makes the handle its owner, and
// whatever it is handed to takes a reference of its own.
template <class T>
GstObjectPtr<T> AdoptFloating(T* object)
{
    if (object) gst_object_ref_sink(object);
    return GstObjectPtr<T>(object);
}
inline GstElementPtr AdoptElement(GstElement* element)
{
    return AdoptFloating(element);
}

// Calls `each` with every object an iterator gives, until it returns true or the iterator ends (a
// resync starts it over). True when `each` did.
template <class T, class Each>
bool AnyOf(GstIterator* raw, Each each)
{
    const GstIteratorPtr iterator(raw);
    GValue item = G_VALUE_INIT;
    bool found = false;
    for (bool going = iterator != nullptr; going && !found;) {
        switch (gst_iterator_next(iterator.get(), &item)) {
        case GST_ITERATOR_OK:
            found = each(static_cast<T*>(g_value_get_object(&item)));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(iterator.get());
            break;
        default:
            going = false;
            break;
        }
    }
    g_value_unset(&item);
    return found;
}

}  // namespace rorizu
