/*
 * Stops playbin's decoding chain at the first video caps that tell a picture's size, and reads the
 * display size out of such caps. The element-setup signal reaches the uridecodebin that playbin
 * creates, and that element's autoplug-continue signal then asks, pad by pad, whether to plug
 * further. The hook must be connected before playbin sets up its elements, since one set up
 * earlier is not visited again.
 */
#include "platform/HiddenVideo.h"

#include <cmath>

namespace rorizu {

namespace {

bool CarriesASize(const GstStructure* s)
{
    gint width = 0, height = 0;
    return gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height) && width > 0 &&
           height > 0;
}

// Decoding goes on past every stream but an encoded picture whose size is known; a stream whose
// demuxer does not tell the size goes on to its parser, which does.
gboolean ContinueUnlessASizedPicture(GstElement*, GstPad*, GstCaps* caps, gpointer)
{
    if (!caps || gst_caps_get_size(caps) == 0) return TRUE;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const gchar* name = gst_structure_get_name(s);
    if (!g_str_has_prefix(name, "video/") || g_str_equal(name, "video/x-raw")) return TRUE;
    // FALSE exposes the pad with these caps, so no decoder is plugged after it; TRUE lets
    // autoplugging go on.
    return CarriesASize(s) ? FALSE : TRUE;
}

void OnElementSetup(GstElement*, GstElement* element, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_str_equal(GST_OBJECT_NAME(factory), "uridecodebin")) {
        g_signal_connect(element, "autoplug-continue", G_CALLBACK(ContinueUnlessASizedPicture), nullptr);
    }
}

}  // namespace

void LeaveVideoUndecoded(GstElement* playbin)
{
    g_signal_connect(playbin, "element-setup", G_CALLBACK(OnElementSetup), nullptr);
}

DisplayRect NaturalSizeFromCaps(const GstCaps* caps)
{
    if (!caps || gst_caps_get_size(caps) == 0) return {};
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    if (!CarriesASize(s)) return {};
    gint width = 0, height = 0, parN = 1, parD = 1;
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
    double scaled = width;
    // For example, 720x576 at a ratio of 16/15 gives 720 * 16 / 15 = 768, so {0, 0, 768, 576};
    // with no usable ratio the width stays as stored.
    if (gst_structure_get_fraction(s, "pixel-aspect-ratio", &parN, &parD) && parN > 0 && parD > 0) {
        scaled = scaled * parN / parD;
    }
    return {0, 0, static_cast<std::int32_t>(std::lround(scaled)), height};
}

}  // namespace rorizu
