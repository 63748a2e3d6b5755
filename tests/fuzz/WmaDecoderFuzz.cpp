// libFuzzer target for the player's WMA element: a stream format (version, channels, rate, block
// alignment, bit rate, the encoder's header) and packets made from the input are handed to the
// element as the ASF demuxer hands them, and libavcodec decodes them. Any bytes must decode without
// crashing; a header the element says is damaged gives an error and no sound; any other gives only
// whole frames of the format it named.
#include <gst/check/gstharness.h>
#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/WmaDecoder.h"

namespace {

void Require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// The rates WMA is made at, and two no such stream has.
constexpr std::array<int, 10> kRates{8000, 11025, 16000, 22050, 32000, 44100, 48000, 0, 96000, 22050};
constexpr std::array<int, 8> kBitRates{0, 16000, 32000, 48000, 64000, 128000, 192000, 320000};
// A packet is at most this long: the demuxer's are one block alignment, some thousands of bytes.
constexpr std::size_t kMaxPacket = 16 * 1024;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    size_t Left() const { return size_ - at_; }
    const uint8_t* Here() const { return data_ + at_; }
    void Skip(size_t bytes) { at_ += std::min(bytes, Left()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// An empty one holds no memory at all, as a demuxer's empty header would.
GstBuffer* Copy(const uint8_t* data, size_t size)
{
    return size == 0 ? gst_buffer_new() : gst_buffer_new_memdup(data, size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gst_init(nullptr, nullptr);
    rorizu::RegisterWmaDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const int version = 1 + (in.Next() & 1);
    const int channels = in.Next() % 4;
    const int rate = kRates[in.Next() % kRates.size()];
    const int blockAlign = (in.Next() << 8 | in.Next()) % (kMaxPacket + 1);
    const int bitrate = kBitRates[in.Next() % kBitRates.size()];
    const size_t headerBytes = std::min<size_t>(in.Next() % 16, in.Left());
    GstBuffer* header = Copy(in.Here(), headerBytes);
    in.Skip(headerBytes);

    GstCaps* caps = gst_caps_new_simple("audio/x-wma", "wmaversion", G_TYPE_INT, version, "channels", G_TYPE_INT,
                                        channels, "rate", G_TYPE_INT, rate, "block_align", G_TYPE_INT, blockAlign,
                                        "bitrate", G_TYPE_INT, bitrate, "codec_data", GST_TYPE_BUFFER, header, nullptr);
    gst_buffer_unref(header);
    const bool damaged = channels < 1 || channels > 2 || blockAlign <= 0 || rate < 1 || rate > 50000 || bitrate <= 0;

    GstHarness* h = gst_harness_new("rorizuwmadec");
    gst_harness_set_src_caps(h, caps);
    GstFlowReturn last = GST_FLOW_OK;
    bool pushed = false;
    const size_t packet = std::max(blockAlign, 1);
    while (in.Left() > 0 && last == GST_FLOW_OK) {
        const size_t bytes = std::min(packet, in.Left());
        last = gst_harness_push(h, Copy(in.Here(), bytes));
        in.Skip(bytes);
        pushed = true;
    }
    gst_harness_push_event(h, gst_event_new_eos());

    if (damaged && pushed) Require(last == GST_FLOW_ERROR);
    if (damaged) Require(gst_harness_buffers_received(h) == 0);
    while (GstBuffer* out = gst_harness_try_pull(h)) {
        Require(!damaged);
        Require(gst_buffer_get_size(out) % (sizeof(float) * static_cast<size_t>(channels)) == 0);
        gst_buffer_unref(out);
    }
    // The sound is in the format the header gave.
    if (gst_harness_buffers_received(h) > 0) {
        GstCaps* made = gst_pad_get_current_caps(h->sinkpad);
        Require(made != nullptr);
        const GstStructure* s = gst_caps_get_structure(made, 0);
        int madeChannels = 0, madeRate = 0;
        Require(gst_structure_get_int(s, "channels", &madeChannels) && madeChannels == channels);
        Require(gst_structure_get_int(s, "rate", &madeRate) && madeRate == rate);
        gst_caps_unref(made);
    }
    gst_harness_teardown(h);
    return 0;
}
