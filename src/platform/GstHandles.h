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

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFreeChars {
    void operator()(gchar* text) const { g_free(text); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeChars>;

// A new element comes with a floating reference; sinking it makes the handle its owner.
inline GstElementPtr AdoptElement(GstElement* element)
{
    if (element) gst_object_ref_sink(element);
    return GstElementPtr(element);
}

}  // namespace rorizu
