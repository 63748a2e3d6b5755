#pragma once

namespace rorizu {

// The media types of the five formats the player opens (MP3, MIDI, WAV, WMA, WMV), as the desktop
// entry lists them for "Open with" and the media controls are told them.
inline constexpr const char* kPlayedMimeTypes[] = {
    "audio/mpeg", "audio/midi", "audio/x-wav", "audio/x-ms-wma", "video/x-ms-wmv",
};

}  // namespace rorizu
