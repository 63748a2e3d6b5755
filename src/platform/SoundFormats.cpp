/*
 * Keeps one constant table of the sound formats and answers questions about it. Each row of the
 * table holds spans over the small arrays defined before it, so a format is added by writing its
 * arrays and then its row. SoundFormats gives out the table itself, while the two list functions
 * flatten one column of it into strings on their first call and hand out that same list
 * afterwards. Nothing changes once built, so readers need no lock.
 */
#include "platform/SoundFormats.h"

#include <algorithm>

namespace rorizu {

namespace {

using Names = std::string_view[];

constexpr std::string_view kGood = "gstreamer1.0-plugins-good";
constexpr std::string_view kBase = "gstreamer1.0-plugins-base";
constexpr std::string_view kBad = "gstreamer1.0-plugins-bad";
constexpr std::string_view kUgly = "gstreamer1.0-plugins-ugly";
constexpr std::string_view kLibav = "gstreamer1.0-libav";

// Names has no bound, so each array takes its length from its initialiser and the span in kFormats
// picks that length up: a name is added without changing a count.
constexpr Names kMp3Ext{"mp3"};
constexpr Names kMp3Mime{"audio/mpeg", "audio/x-mp3", "audio/mp3"};
// The mpegversion field tells MP3 from AAC, as both travel as audio/mpeg. Caps with mpegversion 4
// are not narrower than the second entry here, so they match kAacDec instead; without the field
// this entry would take in both.
constexpr DecoderPackage kMp3Dec[]{
    {"application/x-id3", kGood},               // id3demux
    {"audio/mpeg, mpegversion=(int)1", kGood},  // mpegaudioparse, mpg123audiodec
};

constexpr Names kMidiExt{"mid", "midi"};
constexpr Names kMidiMime{"audio/midi", "audio/x-midi"};
constexpr DecoderPackage kMidiDec[]{
    {"audio/midi", kBad},          // midiparse
    {"audio/x-midi-event", kBad},  // fluiddec
};

constexpr Names kWavExt{"wav"};
constexpr Names kWavMime{"audio/x-wav", "audio/wav", "audio/vnd.wave"};
constexpr DecoderPackage kWavDec[]{{"audio/x-wav", kGood}};  // wavparse

constexpr Names kWmaExt{"wma"};
constexpr Names kWmaMime{"audio/x-ms-wma"};
// The ASF container comes with WMV too, so video/x-ms-asf stands in both arrays. Both must name
// the same package, or the answer for the container would depend on which row is searched.
constexpr DecoderPackage kWmaDec[]{
    {"video/x-ms-asf", kUgly},  // asfdemux
    {"audio/x-wma", kLibav},    // the player's own element loads libav's libavcodec; avdec_wmav1, 2
};

constexpr Names kWmvExt{"wmv"};
constexpr Names kWmvMime{"video/x-ms-wmv"};
constexpr DecoderPackage kWmvDec[]{
    {"video/x-ms-asf", kUgly},  // asfdemux
    {"video/x-wmv", kLibav},    // avdec_wmv1, avdec_wmv2, avdec_wmv3
};

constexpr Names kFlacExt{"flac"};
constexpr Names kFlacMime{"audio/flac", "audio/x-flac"};
constexpr DecoderPackage kFlacDec[]{{"audio/x-flac", kGood}};  // flacparse, flacdec

constexpr Names kVorbisExt{"ogg", "oga"};
constexpr Names kVorbisMime{"audio/x-vorbis+ogg", "audio/ogg", "audio/vorbis", "audio/x-vorbis"};
constexpr DecoderPackage kVorbisDec[]{
    {"application/ogg", kBase},  // oggdemux
    {"audio/ogg", kBase},        // oggdemux, as the type finder names a file of sound alone
    {"audio/x-vorbis", kBase},   // vorbisdec
};

constexpr Names kOpusExt{"opus"};
constexpr Names kOpusMime{"audio/x-opus+ogg"};
constexpr DecoderPackage kOpusDec[]{
    {"application/ogg", kBase},  // oggdemux
    {"audio/ogg", kBase},        // oggdemux, as the type finder names a file of sound alone
    {"audio/x-opus", kBase},     // opusdec
};

// ADTS streams (.aac) come to the same decoder without the MP4 around them.
constexpr Names kAacExt{"m4a", "m4b", "aac"};
constexpr Names kAacMime{"audio/mp4", "audio/x-m4a", "audio/x-m4b", "audio/aac", "audio/x-aac"};
constexpr DecoderPackage kAacDec[]{
    {"video/quicktime", kGood},                  // qtdemux
    {"audio/x-m4a", kGood},                      // qtdemux
    {"audio/mpeg, mpegversion=(int)4", kLibav},  // avdec_aac
    {"audio/mpeg, mpegversion=(int)2", kLibav},  // avdec_aac
};

constexpr Names kMatroskaExt{"mka", "weba", "webm"};
constexpr Names kMatroskaMime{"audio/x-matroska", "audio/webm"};
// These are names of the container alone. The sound inside has caps of its own, such as
// audio/x-opus in kOpusDec.
constexpr DecoderPackage kMatroskaDec[]{
    {"audio/x-matroska", kGood},  // matroskademux
    {"video/x-matroska", kGood},
    {"audio/webm", kGood},
    {"video/webm", kGood},
};

constexpr Names kAiffExt{"aif", "aiff", "aifc"};
constexpr Names kAiffMime{"audio/x-aiff", "audio/x-aifc"};
constexpr DecoderPackage kAiffDec[]{{"audio/x-aiff", kBad}};  // aiffparse

constexpr Names kWavPackExt{"wv"};
constexpr Names kWavPackMime{"audio/x-wavpack"};
constexpr DecoderPackage kWavPackDec[]{{"audio/x-wavpack", kGood}};  // wavpackparse, wavpackdec

constexpr Names kApeExt{"ape"};
constexpr Names kApeMime{"audio/x-ape"};
constexpr DecoderPackage kApeDec[]{
    {"application/x-ape", kLibav},          // avdemux_ape
    {"audio/x-ffmpeg-parsed-ape", kLibav},  // avdec_ape
};

// The order of the rows is the order of both flattened lists. A row that leaves out the last value
// gets firstFilter false. The spans point at arrays of static storage, so a copied row stays valid
// for the whole run.
constexpr SoundFormat kFormats[]{
    {"MP3", kMp3Ext, kMp3Mime, kMp3Dec, true},
    {"MIDI", kMidiExt, kMidiMime, kMidiDec, true},
    {"WAV", kWavExt, kWavMime, kWavDec, true},
    {"WMA", kWmaExt, kWmaMime, kWmaDec, true},
    {"WMV", kWmvExt, kWmvMime, kWmvDec, true},
    {"FLAC", kFlacExt, kFlacMime, kFlacDec},
    {"Ogg Vorbis", kVorbisExt, kVorbisMime, kVorbisDec},
    {"Opus", kOpusExt, kOpusMime, kOpusDec},
    {"M4A/AAC", kAacExt, kAacMime, kAacDec},
    {"Matroska/WebM audio", kMatroskaExt, kMatroskaMime, kMatroskaDec},
    {"AIFF", kAiffExt, kAiffMime, kAiffDec},
    {"WavPack", kWavPackExt, kWavPackMime, kWavPackDec},
    {"Monkey's Audio", kApeExt, kApeMime, kApeDec},
};

// Takes a pointer to a member, so one body serves both extensions and mimeTypes, which have the
// same span type. The result starts with the first row's items: for extensions mp3, mid, midi,
// wav.
template <class Field>
std::vector<std::string> EachOnce(Field field)
{
    std::vector<std::string> out;
    for (const SoundFormat& format : kFormats) {
        for (std::string_view item : format.*field) {
            // A linear search keeps the first occurrence in its place, which a sorted set would
            // not, and the table is small enough for it.
            if (std::find(out.begin(), out.end(), item) == out.end()) out.emplace_back(item);
        }
    }
    return out;
}

}  // namespace

std::span<const SoundFormat> SoundFormats()
{
    return kFormats;
}

const std::vector<std::string>& SoundFileExtensions()
{
    // Built on the first call, by one thread even if several arrive together; the reference stays
    // good until the program's statics are destroyed.
    static const std::vector<std::string> extensions = EachOnce(&SoundFormat::extensions);
    return extensions;
}

const std::vector<std::string>& PlayedMimeTypes()
{
    static const std::vector<std::string> types = EachOnce(&SoundFormat::mimeTypes);
    return types;
}

}  // namespace rorizu
