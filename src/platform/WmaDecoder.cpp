#include "platform/WmaDecoder.h"

#include <dlfcn.h>
#include <gst/audio/audio.h>
#include <gst/audio/gstaudiodecoder.h>
#include <gst/gst.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace rorizu {

namespace {

// The calls of libavcodec (and of libavutil, which it brings) that decoding needs, looked up in the
// library of the version the player was built against, loaded at the first WMA stream and kept for
// the life of the process.
struct Libav {
    decltype(&avcodec_version) version = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_open2) open = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&avcodec_flush_buffers) flushBuffers = nullptr;
    decltype(&av_packet_alloc) allocPacket = nullptr;
    decltype(&av_packet_free) freePacket = nullptr;
    decltype(&av_frame_alloc) allocFrame = nullptr;
    decltype(&av_frame_free) freeFrame = nullptr;
    decltype(&av_frame_unref) unrefFrame = nullptr;
    decltype(&av_mallocz) mallocz = nullptr;
    decltype(&av_channel_layout_default) defaultLayout = nullptr;
    bool loaded = false;
};

const Libav& LoadLibav()
{
    static Libav libav;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            GST_WARNING("libavcodec cannot be loaded: %s", dlerror());
            return;
        }
        bool found = true;
        const auto look = [library, &found](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            found = found && call;
        };
        look(libav.version, "avcodec_version");
        look(libav.findDecoder, "avcodec_find_decoder");
        look(libav.allocContext, "avcodec_alloc_context3");
        look(libav.open, "avcodec_open2");
        look(libav.freeContext, "avcodec_free_context");
        look(libav.sendPacket, "avcodec_send_packet");
        look(libav.receiveFrame, "avcodec_receive_frame");
        look(libav.flushBuffers, "avcodec_flush_buffers");
        look(libav.allocPacket, "av_packet_alloc");
        look(libav.freePacket, "av_packet_free");
        look(libav.allocFrame, "av_frame_alloc");
        look(libav.freeFrame, "av_frame_free");
        look(libav.unrefFrame, "av_frame_unref");
        look(libav.mallocz, "av_mallocz");
        look(libav.defaultLayout, "av_channel_layout_default");
        // The structures are read as the headers lay them out: only the same major version agrees.
        libav.loaded = found && AV_VERSION_MAJOR(libav.version()) == LIBAVCODEC_VERSION_MAJOR;
    });
    return libav;
}

// What one element decodes with, kept from the stream's format to the element's close.
struct Codec {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int channels = 0;
    int rate = 0;
    // The samples of one frame: what the decoder gives before the first sound of a stream, and
    // after a flush, is the overlap of a frame it never saw, silence that is in no file.
    int frameLength = 0;
    // Of those, what is still to be cut.
    int toCut = 0;
    // The packet with the zeroed padding the decoder may read past its end.
    std::vector<std::uint8_t> padded;
    // What is wrong with a stream's header that no decoder can take, told with its first packet.
    std::string damage;
    // An accurate seek passed upstream earlier than asked (see SrcEvent): where its segment starts,
    // and the seek's number, which that segment carries. Under the element's object lock.
    GstClockTime seekTarget = GST_CLOCK_TIME_NONE;
    guint32 seekSeqnum = GST_SEQNUM_INVALID;

    void Free()
    {
        if (!context && !packet && !frame) return;
        const Libav& av = LoadLibav();
        av.freeContext(&context);
        av.freePacket(&packet);
        av.freeFrame(&frame);
    }
};

struct WmaDec {
    GstAudioDecoder parent;
    Codec codec;
};

struct WmaDecClass {
    GstAudioDecoderClass parent;
};

gpointer parentClass = nullptr;

WmaDec* Self(GstAudioDecoder* decoder)
{
    return reinterpret_cast<WmaDec*>(decoder);
}

// Every WMA 1 and 2 stream, also one whose header gives what no such stream has (see SetFormat).
GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-wma, wmaversion = (int) [ 1, 2 ]"));
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(
                                F32) ", layout = (string) interleaved, rate = (int) [ 1, MAX ], "
                                     "channels = (int) [ 1, 2 ]"));

gboolean Open(GstAudioDecoder*)
{
    // Refused, playbin goes on to the next decoder that takes the stream.
    return LoadLibav().loaded;
}

gboolean Close(GstAudioDecoder* decoder)
{
    Self(decoder)->codec.Free();
    return TRUE;
}

// The samples of one WMA 1 or 2 frame at `rate`, as the decoder chooses its transform's size.
int FrameLength(int version, int rate)
{
    if (rate <= 16000) return 512;
    if (rate <= 22050 || (rate <= 32000 && version == 1)) return 1024;
    return 2048;
}

// What a WMA 1 or 2 header gives that no such stream has, as the decoder would refuse it ("3
// channels, a block alignment of 0 and a sample rate of 96000 Hz"); empty when nothing.
std::string Damage(gint channels, gint rate, gint blockAlign, gint bitrate)
{
    std::vector<std::string> values;
    if (channels < 1 || channels > 2) values.push_back(std::to_string(channels) + " channels");
    if (blockAlign <= 0) values.push_back("a block alignment of " + std::to_string(blockAlign));
    // libavcodec's bound: WMA's own rates end at 48 kHz.
    if (rate < 1 || rate > 50000) values.push_back("a sample rate of " + std::to_string(rate) + " Hz");
    if (bitrate <= 0) values.push_back("a bit rate of " + std::to_string(bitrate));
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += i + 1 == values.size() ? " and " : ", ";
        text += values[i];
    }
    return text;
}

// A header that cannot be decoded is taken all the same, and the stream fails with its first
// packet, saying what is wrong. Refused here, decodebin would go on to libav's own element, which
// loads its plug-in and some 30 MiB of libraries only to refuse the same header with the same
// library, and then report a plug-in missing.
gboolean TakeDamaged(Codec& codec, std::string damage)
{
    codec.Free();
    codec.damage = "The WMA header is damaged: it gives " + damage;
    return TRUE;
}

gboolean SetFormat(GstAudioDecoder* decoder, GstCaps* caps)
{
    const Libav& av = LoadLibav();
    Codec& codec = Self(decoder)->codec;
    codec.Free();
    codec.damage.clear();

    // A field the header does not give reads as 0, and is named as such.
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    gint version = 0, rate = 0, channels = 0, blockAlign = 0, bitrate = 0;
    gst_structure_get_int(s, "wmaversion", &version);
    gst_structure_get_int(s, "rate", &rate);
    gst_structure_get_int(s, "channels", &channels);
    gst_structure_get_int(s, "block_align", &blockAlign);
    gst_structure_get_int(s, "bitrate", &bitrate);
    if (std::string damage = Damage(channels, rate, blockAlign, bitrate); !damage.empty())
        return TakeDamaged(codec, std::move(damage));

    const AVCodec* wma = av.findDecoder(version == 1 ? AV_CODEC_ID_WMAV1 : AV_CODEC_ID_WMAV2);
    if (!wma) return FALSE;
    codec.context = av.allocContext(wma);
    codec.packet = av.allocPacket();
    codec.frame = av.allocFrame();
    if (!codec.context || !codec.packet || !codec.frame) {
        codec.Free();
        return FALSE;
    }
    AVCodecContext& context = *codec.context;
    // Left to itself libavcodec drops a WMA stream's first two frames, one of them sound; the
    // decoder's one frame of delay is cut here instead (see Codec::frameLength).
    context.flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    context.sample_rate = rate;
    av.defaultLayout(&context.ch_layout, channels);
    context.bit_rate = bitrate;
    context.block_align = blockAlign;
    // The header the encoder wrote (its flags: superframes, the exponent coding), padded as the
    // decoder expects; freed with the context.
    if (const GValue* data = gst_structure_get_value(s, "codec_data"); data && GST_VALUE_HOLDS_BUFFER(data)) {
        GstBuffer* header = gst_value_get_buffer(data);
        const gsize size = gst_buffer_get_size(header);
        context.extradata = static_cast<std::uint8_t*>(av.mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context.extradata) {
            codec.Free();
            return FALSE;
        }
        gst_buffer_extract(header, 0, context.extradata, size);
        context.extradata_size = static_cast<int>(size);
    }
    if (av.open(codec.context, wma, nullptr) < 0) return TakeDamaged(codec, "values the decoder refuses");
    codec.channels = channels;
    codec.rate = rate;
    codec.frameLength = FrameLength(version, rate);
    codec.toCut = codec.frameLength;

    GstAudioInfo info;
    gst_audio_info_set_format(&info, GST_AUDIO_FORMAT_F32, rate, channels, nullptr);
    return gst_audio_decoder_set_output_format(decoder, &info);
}

// Hands on every frame the decoder has made of the packets sent so far, each as a part of the packet
// being decoded (the bit reservoir can hold a frame back to the next packet): the base class stamps
// the sound by counting samples from the first packet's time, as it does for libav's own decoders.
// `got` tells whether there was any.
GstFlowReturn PushDecoded(GstAudioDecoder* decoder, Codec& codec, bool& got)
{
    const Libav& av = LoadLibav();
    for (;;) {
        const int received = av.receiveFrame(codec.context, codec.frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return GST_FLOW_OK;
        GstFlowReturn result = GST_FLOW_OK;
        const AVFrame& frame = *codec.frame;
        const auto format = static_cast<AVSampleFormat>(frame.format);
        const bool fits = received >= 0 && frame.ch_layout.nb_channels == codec.channels &&
                          frame.sample_rate == codec.rate &&
                          (format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT);
        if (!fits) {
            av.unrefFrame(codec.frame);
            GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, (nullptr), ("a WMA frame could not be decoded"),
                                    result);
            if (result != GST_FLOW_OK || received < 0) return result;
            continue;
        }
        const int cut = std::min(codec.toCut, frame.nb_samples);
        codec.toCut -= cut;
        if (cut == frame.nb_samples) {
            // Nothing of it is handed on: its packet is finished with the next sound, which the base
            // class then stamps from that packet's time.
            av.unrefFrame(codec.frame);
            continue;
        }
        const int kept = frame.nb_samples - cut;
        const std::size_t count = static_cast<std::size_t>(kept) * codec.channels;
        GstBuffer* out = gst_audio_decoder_allocate_output_buffer(decoder, count * sizeof(float));
        GstMapInfo map;
        if (!gst_buffer_map(out, &map, GST_MAP_WRITE)) {
            gst_buffer_unref(out);
            av.unrefFrame(codec.frame);
            return GST_FLOW_ERROR;
        }
        auto* interleaved = reinterpret_cast<float*>(map.data);
        if (format == AV_SAMPLE_FMT_FLT) {
            const auto* samples = reinterpret_cast<const float*>(frame.extended_data[0]);
            std::memcpy(interleaved, samples + static_cast<std::size_t>(cut) * codec.channels, count * sizeof(float));
        } else {
            for (int c = 0; c < codec.channels; ++c) {
                const auto* plane = reinterpret_cast<const float*>(frame.extended_data[c]) + cut;
                for (int i = 0; i < kept; ++i) interleaved[static_cast<std::size_t>(i) * codec.channels + c] = plane[i];
            }
        }
        gst_buffer_unmap(out, &map);
        av.unrefFrame(codec.frame);
        got = true;
        result = gst_audio_decoder_finish_subframe(decoder, out);
        if (result != GST_FLOW_OK) return result;
    }
}

GstFlowReturn HandleFrame(GstAudioDecoder* decoder, GstBuffer* buffer)
{
    const Libav& av = LoadLibav();
    Codec& codec = Self(decoder)->codec;
    if (!codec.context && !codec.damage.empty()) {
        // Past decodebin's trial of the element by now, so the error reaches the pipeline's bus.
        GST_ELEMENT_ERROR(decoder, STREAM, FORMAT, ("%s", codec.damage.c_str()), (nullptr));
        return GST_FLOW_ERROR;
    }
    if (!codec.context) return GST_FLOW_NOT_NEGOTIATED;

    if (!buffer) {
        // Draining. What the decoder still holds at the end is not taken: with the first frames
        // kept it would come out as a frame too many (libav's own element does not take it either).
        av.sendPacket(codec.context, nullptr);
        av.flushBuffers(codec.context);
        return GST_FLOW_OK;
    }

    const gsize size = gst_buffer_get_size(buffer);
    codec.padded.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    gst_buffer_extract(buffer, 0, codec.padded.data(), size);
    codec.packet->data = codec.padded.data();
    codec.packet->size = static_cast<int>(size);
    const int sent = av.sendPacket(codec.context, codec.packet);
    codec.packet->data = nullptr;
    codec.packet->size = 0;
    GstFlowReturn result = GST_FLOW_OK;
    if (sent < 0) {
        GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, (nullptr), ("a WMA packet could not be decoded"), result);
        if (result != GST_FLOW_OK) return result;
        // The packet is done with, so that the times of those after it are kept.
        return gst_audio_decoder_finish_frame(decoder, nullptr, 1);
    }
    bool got = false;
    result = PushDecoded(decoder, codec, got);
    // What was handed on is the decoding of the oldest packet still waiting.
    if (got) {
        const GstFlowReturn finished = gst_audio_decoder_finish_frame(decoder, nullptr, 1);
        if (result == GST_FLOW_OK) result = finished;
    }
    return result;
}

void Flush(GstAudioDecoder* decoder, gboolean)
{
    Codec& codec = Self(decoder)->codec;
    if (codec.context) LoadLibav().flushBuffers(codec.context);
    codec.toCut = codec.frameLength;
}

// The time of the frame cut at the start: the demuxer's segment and length count it, the sound does not.
GstClockTime CutTime(const Codec& codec)
{
    return codec.rate > 0 ? gst_util_uint64_scale_int(GST_SECOND, codec.frameLength, codec.rate) : 0;
}

// The segment ends a frame earlier than the demuxer says: the sound ends there, and what the
// base class would fill up to the demuxer's end is silence at the join with the next file.
// A sought segment starts where the seek asked, not where it was passed upstream (see SrcEvent):
// the sound before it is decoded and clipped.
gboolean SinkEvent(GstAudioDecoder* decoder, GstEvent* event)
{
    Codec& codec = Self(decoder)->codec;
    const GstClockTime cut = CutTime(codec);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const GstSegment* given = nullptr;
        gst_event_parse_segment(event, &given);
        GST_OBJECT_LOCK(decoder);
        GstClockTime target = GST_CLOCK_TIME_NONE;
        if (codec.seekSeqnum != GST_SEQNUM_INVALID && gst_event_get_seqnum(event) == codec.seekSeqnum) {
            target = codec.seekTarget;
            codec.seekSeqnum = GST_SEQNUM_INVALID;
        }
        GST_OBJECT_UNLOCK(decoder);
        const bool sought = GST_CLOCK_TIME_IS_VALID(target) && given->format == GST_FORMAT_TIME && given->rate > 0 &&
                            target > given->start;
        const bool shortened = cut > 0 && given->format == GST_FORMAT_TIME && GST_CLOCK_TIME_IS_VALID(given->stop);
        if (sought || shortened) {
            GstSegment segment = *given;
            if (sought) {
                segment.time += target - segment.start;
                segment.start = target;
                segment.position = target;
            }
            if (shortened) {
                segment.stop = std::max(segment.start, segment.stop > cut ? segment.stop - cut : 0);
                if (GST_CLOCK_TIME_IS_VALID(segment.duration))
                    segment.duration = segment.duration > cut ? segment.duration - cut : 0;
            }
            GstEvent* replaced = gst_event_new_segment(&segment);
            gst_event_set_seqnum(replaced, gst_event_get_seqnum(event));
            gst_event_unref(event);
            event = replaced;
        }
    }
    return GST_AUDIO_DECODER_CLASS(parentClass)->sink_event(decoder, event);
}

// How much earlier than asked an accurate seek goes to the demuxer. Without an index, asfdemux
// guesses the data packet from the time alone and starts with its first whole payload, which may
// begin after the target (a packet starts with the end of a payload begun in the one before): the
// sound between was never heard, up to a codec frame and more. Going back by more than any packet
// lasts starts before the target, and the segment (SinkEvent) starts at the target itself.
constexpr GstClockTime kSeekLeadIn = 2 * GST_SECOND;

gboolean SrcEvent(GstAudioDecoder* decoder, GstEvent* event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
        gdouble rate = 1.0;
        GstFormat format = GST_FORMAT_UNDEFINED;
        GstSeekFlags flags = GST_SEEK_FLAG_NONE;
        GstSeekType startType = GST_SEEK_TYPE_NONE, stopType = GST_SEEK_TYPE_NONE;
        gint64 start = -1, stop = -1;
        gst_event_parse_seek(event, &rate, &format, &flags, &startType, &start, &stopType, &stop);
        if (format == GST_FORMAT_TIME && rate > 0 && (flags & GST_SEEK_FLAG_ACCURATE) &&
            startType == GST_SEEK_TYPE_SET && start > 0) {
            const auto target = static_cast<GstClockTime>(start);
            const gint64 earlier = target > kSeekLeadIn ? static_cast<gint64>(target - kSeekLeadIn) : 0;
            GstEvent* leadIn = gst_event_new_seek(rate, format, flags, startType, earlier, stopType, stop);
            const guint32 seqnum = gst_event_get_seqnum(event);
            gst_event_set_seqnum(leadIn, seqnum);
            gst_event_unref(event);
            Codec& codec = Self(decoder)->codec;
            GST_OBJECT_LOCK(decoder);
            codec.seekTarget = target;
            codec.seekSeqnum = seqnum;
            GST_OBJECT_UNLOCK(decoder);
            event = leadIn;
        }
    }
    return GST_AUDIO_DECODER_CLASS(parentClass)->src_event(decoder, event);
}

// The length is the sound's: the demuxer's less the frame cut.
gboolean SrcQuery(GstAudioDecoder* decoder, GstQuery* query)
{
    if (!GST_AUDIO_DECODER_CLASS(parentClass)->src_query(decoder, query)) return FALSE;
    const GstClockTime cut = CutTime(Self(decoder)->codec);
    if (GST_QUERY_TYPE(query) != GST_QUERY_DURATION || cut == 0) return TRUE;
    GstFormat format = GST_FORMAT_UNDEFINED;
    gint64 duration = -1;
    gst_query_parse_duration(query, &format, &duration);
    if (format == GST_FORMAT_TIME && duration > 0)
        gst_query_set_duration(query, format, std::max<gint64>(0, duration - static_cast<gint64>(cut)));
    return TRUE;
}

void Finalize(GObject* object)
{
    auto* self = reinterpret_cast<WmaDec*>(object);
    self->codec.Free();
    self->codec.~Codec();
    G_OBJECT_CLASS(parentClass)->finalize(object);
}

void ClassInit(gpointer klass, gpointer)
{
    parentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Windows Media Audio decoder", "Codec/Decoder/Audio",
                                          "Windows Media Audio 1 and 2, decoded by libavcodec", "Rorizu Player");
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    auto* decoder = GST_AUDIO_DECODER_CLASS(klass);
    decoder->open = Open;
    decoder->close = Close;
    decoder->set_format = SetFormat;
    decoder->handle_frame = HandleFrame;
    decoder->flush = Flush;
    decoder->sink_event = SinkEvent;
    decoder->src_event = SrcEvent;
    decoder->src_query = SrcQuery;
}

// ASF stamps each packet in whole milliseconds, short of where its frame begins by up to one: the
// base class counts the sound from the first packet after a seek, so the clip at the seek's target
// would fall that much late. A frame begins on the grid of whole frames, whose nearest point is
// where it really is.
GstPadProbeReturn OnTheFrameGrid(GstPad*, GstPadProbeInfo* info, gpointer element)
{
    const Codec& codec = reinterpret_cast<WmaDec*>(element)->codec;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (codec.frameLength <= 0 || codec.rate <= 0 || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
    const GstClockTime frame = gst_util_uint64_scale_int(GST_SECOND, codec.frameLength, codec.rate);
    const guint64 frames = gst_util_uint64_scale_round(GST_BUFFER_PTS(buffer), codec.rate,
                                                       GST_SECOND * static_cast<guint64>(codec.frameLength));
    const GstClockTime onGrid =
        gst_util_uint64_scale_round(frames * static_cast<guint64>(codec.frameLength), GST_SECOND, codec.rate);
    // Only what the milliseconds rounded away; a time further off is the stream's own.
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (onGrid == pts || (onGrid > pts ? onGrid - pts : pts - onGrid) > std::min<GstClockTime>(GST_MSECOND, frame / 2))
        return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = onGrid;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

void InstanceInit(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<WmaDec*>(instance);
    new (&self->codec) Codec();
    gst_audio_decoder_set_drainable(GST_AUDIO_DECODER(instance), TRUE);
    gst_audio_decoder_set_needs_format(GST_AUDIO_DECODER(instance), TRUE);
    // Caps are accepted by the sink template alone: the base class would also hold them against
    // what the source pad can give (1 or 2 channels), and refuse a damaged header before SetFormat
    // can say what is wrong with it.
    gst_audio_decoder_set_use_default_pad_acceptcaps(GST_AUDIO_DECODER(instance), TRUE);
    GST_PAD_SET_ACCEPT_TEMPLATE(GST_AUDIO_DECODER_SINK_PAD(instance));
    gst_pad_add_probe(GST_AUDIO_DECODER_SINK_PAD(instance), GST_PAD_PROBE_TYPE_BUFFER, OnTheFrameGrid, instance,
                      nullptr);
}

}  // namespace

void RegisterWmaDecoder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const GType type = g_type_register_static_simple(GST_TYPE_AUDIO_DECODER, "RorizuWmaDec", sizeof(WmaDecClass),
                                                         ClassInit, sizeof(WmaDec), InstanceInit, GTypeFlags(0));
        gst_element_register(nullptr, "rorizuwmadec", GST_RANK_PRIMARY, type);
    });
}

}  // namespace rorizu
