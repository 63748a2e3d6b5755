#pragma once

namespace rorizu {

// GStreamer's element "rorizuwmadec": Windows Media Audio 1 and 2 (what WMA and WMV files carry)
// decoded by libavcodec, which it loads itself when it first opens. libav's own GStreamer plugin
// decodes the same with the same library, but loading that plugin brings libavformat, libavfilter
// and their libraries along (speech synthesis, TLS, network protocols): 5 to 17 MiB of the player's
// private memory, by how many other processes map those libraries, for nothing it uses. Ranked
// above that plugin's decoders, so playbin chooses this one; when libavcodec cannot be loaded it
// refuses to open and playbin goes on to the next decoder. A stream whose header no decoder can
// take (3 channels, no block alignment, 96 kHz) is taken all the same and fails with its first
// packet, saying what the header gives: handed on, it would load libav's plugin only to be refused
// the same way and reported as a plug-in missing.
// Registers the element once per process; GStreamer must be initialised.
void RegisterWmaDecoder();

}  // namespace rorizu
