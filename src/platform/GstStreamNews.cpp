#include "platform/GstStreamNews.h"

#include <gio/gio.h>

#include <memory>

#include "platform/GstHandles.h"

namespace rorizu::gst {

bool IsWebAddress(const std::string& name)
{
    if (!gst_uri_is_valid(name.c_str())) return false;
    GCharPtr protocol(gst_uri_get_protocol(name.c_str()));
    if (!protocol) return false;
    const std::string scheme = protocol.get();
    return scheme == "http" || scheme == "https";
}

namespace {

constexpr const char* kStationKey = "rorizu-station";

std::string TagText(const GstTagList* tags, const char* tag)
{
    gchar* value = nullptr;
    if (!gst_tag_list_get_string(tags, tag, &value)) return {};
    GCharPtr owned(value);
    return owned.get();
}

// On the source's streaming thread: souphttpsrc sends the server's icy-name downstream as the
// organization, before any sound, so it is known by the time the preroll is done.
GstPadProbeReturn KeepStation(GstPad*, GstPadProbeInfo* info, gpointer playbin)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_TAG) return GST_PAD_PROBE_OK;
    GstTagList* tags = nullptr;
    gst_event_parse_tag(event, &tags);
    if (const std::string station = tags ? TagText(tags, GST_TAG_ORGANIZATION) : std::string(); !station.empty())
        g_object_set_data_full(G_OBJECT(playbin), kStationKey, g_strdup(station.c_str()), g_free);
    return GST_PAD_PROBE_OK;
}

}  // namespace

void SetUpNetworkSource(GstElement* playbin, GstElement* source)
{
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(source), "iradio-mode")) return;
    // souphttpsrc waits 15 s by default for a server that accepts and then says nothing; the
    // listener is told sooner.
    g_object_set(source, "timeout", kNetworkTimeoutSeconds, nullptr);
    g_object_set_data(G_OBJECT(playbin), kStationKey, nullptr);
    GstPadPtr pad(gst_element_get_static_pad(source, "src"));
    if (pad) gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, KeepStation, playbin, nullptr);
}

std::string StationOf(GstElement* playbin)
{
    const auto* station = static_cast<const char*>(g_object_get_data(G_OBJECT(playbin), kStationKey));
    return station ? station : "";
}

namespace {

enum class NetworkAsked {
    Not,             // the error says why itself (a 404's reason, a decoder's)
    IfItFails,       // the connection's own failure says more; one that connects leaves the error as it is
    WhateverItSays,  // the source stopped without a word: a connection that works sent nothing
};

NetworkAsked WhenToAsk(const PipelineFailure& failure)
{
    if (failure.domain == GST_STREAM_ERROR) {
        // basesrc's flow error for a source that stopped with an error it did not post.
        if (failure.code == GST_STREAM_ERROR_FAILED) return NetworkAsked::WhateverItSays;
        // typefind's, when nothing (or too little) came to look at.
        if (failure.code == GST_STREAM_ERROR_TYPE_NOT_FOUND) return NetworkAsked::IfItFails;
    }
    // souphttpsrc's own: a name it could not resolve, a connection, a secure set-up or a read that
    // failed. A 404 is NOT_FOUND too, and connects: its reason stands.
    if (failure.domain == GST_RESOURCE_ERROR &&
        (failure.code == GST_RESOURCE_ERROR_NOT_FOUND || failure.code == GST_RESOURCE_ERROR_OPEN_READ ||
         failure.code == GST_RESOURCE_ERROR_READ))
        return NetworkAsked::IfItFails;
    return NetworkAsked::Not;
}

}  // namespace

EMCIDeviceError WithNetworkReason(const std::string& address, PipelineFailure failure)
{
    EMCIDeviceError& error = failure.error;
    const NetworkAsked ask = WhenToAsk(failure);
    if (ask == NetworkAsked::Not) return error;
    GUriPtr uri(g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri || !g_uri_get_host(uri.get())) return error;
    const bool secure = g_ascii_strcasecmp(g_uri_get_scheme(uri.get()), "https") == 0;
    const int port = g_uri_get_port(uri.get()) > 0 ? g_uri_get_port(uri.get()) : (secure ? 443 : 80);
    GObjectPtr<GSocketClient> client(g_socket_client_new());
    g_socket_client_set_timeout(client.get(), kNetworkTimeoutSeconds);
    GError* raw = nullptr;
    GObjectPtr<GSocketConnection> connection(g_socket_client_connect_to_host(
        client.get(), g_uri_get_host(uri.get()), static_cast<guint16>(port), nullptr, &raw));
    GErrorPtr refusal(raw);
    if (!connection)
        return EMCIDeviceError(refusal && refusal->message ? refusal->message : error.what(), error.Kind());
    if (ask == NetworkAsked::IfItFails) return error;
    // It takes a connection: what it did not do was send a stream.
    return EMCIDeviceError("The server took the connection and sent nothing within " +
                               std::to_string(kNetworkTimeoutSeconds) + " seconds",
                           error.Kind());
}

void TakeStreamNews(GstMessage* message, StreamStatus& stream)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_BUFFERING) {
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        stream.bufferingPercent = percent;
        return;
    }
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_TAG) return;
    GstTagList* raw = nullptr;
    gst_message_parse_tag(message, &raw);
    const GstTagListPtr tags(raw);
    if (!tags) return;
    // The ICY stream title is the song on air; a station that sends none keeps the last one.
    if (std::string title = TagText(tags.get(), GST_TAG_TITLE); !title.empty()) stream.title = std::move(title);
    // souphttpsrc gives the server's icy-name as the organization.
    if (std::string station = TagText(tags.get(), GST_TAG_ORGANIZATION); !station.empty())
        stream.station = std::move(station);
}

}  // namespace rorizu::gst
