#pragma once

namespace rorizu {

// GStreamer's element "rorizuwmadec": Windows Media Audio 1 and 2 (what WMA and WMV files carry)
// decoded by libavcodec, which it loads itself when it first opens. libav's own GStreamer plugin
// decodes the same with the same library, but loading that plugin brings libavformat, libavfilter
// and their libraries along (speech synthesis, TLS, network protocols): some 20 MiB of a player's
// memory for nothing it uses. Ranked above that plugin's decoders, so playbin chooses this one; when
// libavcodec cannot be loaded it refuses to open and playbin goes on to the next decoder.
// Registers the element once per process; GStreamer must be initialised.
void RegisterWmaDecoder();

}  // namespace rorizu
