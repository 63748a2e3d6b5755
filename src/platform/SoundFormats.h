#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rorizu {

// What reads or decodes one kind of stream, and the Debian package that brings it. `caps` is in
// GStreamer's caps syntax, as a missing-plugin message names what it lacks; a message's caps match
// when they are as narrow as these or narrower ("audio/mpeg, mpegversion=(int)4, ..." is AAC).
struct DecoderPackage {
    std::string_view caps;
    std::string_view package;
};

// A format the player plays, as the desktop and the file system know it. The one list every part
// of the player that names formats reads: the Open dialog's filters, the folder walk, the desktop
// entry's MimeType (checked against this list by a test), the media controls' SupportedMimeTypes
// and the missing-decoder box.
struct SoundFormat {
    std::string_view name;
    std::span<const std::string_view> extensions;  // lower case, without the dot
    std::span<const std::string_view> mimeTypes;   // shared-mime-info's name first, then its aliases
    std::span<const DecoderPackage> decoders;      // the demuxer and the decoder it takes
    // Among the Open dialog's first filter, "Звуковые файлы", which lists only the formats the
    // player has always opened; its second, "Все звуковые файлы", lists every format here.
    bool firstFilter = false;
};

std::span<const SoundFormat> SoundFormats();

// Every extension of the list, in its order, each once: what a folder is searched for. No playlist
// format is among them, so that a folder walk never takes a playlist for a song.
const std::vector<std::string>& SoundFileExtensions();
// Every media type of the list, in its order, each once.
const std::vector<std::string>& PlayedMimeTypes();

}  // namespace rorizu
