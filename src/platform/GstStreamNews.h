#pragma once
#include <gst/gst.h>

#include <string>
#include <string_view>

#include "platform/GstBusMessages.h"
#include "platform/MediaDevice.h"
#include "platform/PlayerError.h"

// A station's stream from the network, in the device's words: which names it plays from the web,
// how its network source waits, and what its bus tells as it plays (the song on air, the station's
// name, the buffer's fill).
namespace rorizu::gst {

// How long a network source waits for a server that has stopped sending, before it fails.
inline constexpr guint kNetworkTimeoutSeconds = 5;

// Whether the device's name is an "http://" or "https://" address, played from the network, rather
// than a path of a local file.
bool IsWebAddress(const std::string& name);

// What a stream that dropped is told by when no try to connect again said more.
inline constexpr const char* kStreamEndedText = "The server ended the stream";

// Called for every source playbin makes: one that reads from the network waits at most
// kNetworkTimeoutSeconds for a server that says nothing, and the station's name its server gives
// (icy-name) is kept with the playbin for StationOf.
void SetUpNetworkSource(GstElement* playbin, GstElement* source);
// The station's name the last network source of `playbin` was given; empty when none.
std::string StationOf(GstElement* playbin);
// The media type of a playlist (a station's PLS, M3U or XSPF) that the server of the last network
// source of `playbin` said it sends instead of a stream; empty when it said none. Such a source's
// preroll fails at once, on the source's first word; under an M3U type, on its first bytes, unless
// they are an HLS stream's, which plays.
std::string ServedPlaylistOf(GstElement* playbin);
// Whether a server's Content-Type (parameters after ';' aside, in any case) is a playlist's.
bool IsPlaylistContentType(std::string_view contentType);

// A preroll of an address that failed with no word of why (souphttpsrc says only "Internal data
// stream error" when it cannot connect, typefind that nothing came), or with the source's own
// words for a connection that failed: the reason asked of the network itself, on the calling
// thread (the pipeline's), bounded by kNetworkTimeoutSeconds. Told by the error's domain and code,
// never by its words, which come in the user's language. Any other error is kept as it is.
EMCIDeviceError WithNetworkReason(const std::string& address, PipelineFailure failure);

// Takes in a tag or buffering message of the open stream: the title and the station when a tag
// list names them, the percentage while it buffers.
void TakeStreamNews(GstMessage* message, StreamStatus& stream);

}  // namespace rorizu::gst
