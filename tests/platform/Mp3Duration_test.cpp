#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TestKit.h"
#include "platform/Mp3Duration.h"

namespace rorizu {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::Fixture;
using test::FixturesDir;

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
    // empty vector instead of an error, so callers have to check what they got.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Reference {
    std::string name;
    std::int64_t frames = 0;
    std::int64_t samples = 0;
    int rate = 0;
};

// ffmpeg's frame count and decoded samples for each MP3 fixture.
std::vector<Reference> References()
{
    std::vector<Reference> refs;
    std::ifstream in(Fixture("mp3-reference.txt"));
    // One record is reused for each row and copied into the list. Reading ends at the first row
    // that does not yield all four fields, so names must not contain blanks.
    Reference r;
    while (in >> r.name >> r.frames >> r.samples >> r.rate) refs.push_back(r);
    return refs;
}

TEST(Mp3Duration, CountsTheFramesAnotherDecoderDecodes)
{
    const auto refs = References();
    // Without this count a missing reference file would leave the loop with nothing to do, and the
    // test would pass.
    ASSERT_EQ(refs.size(), 4u) << "no mp3-reference.txt in " << FixturesDir() << ": run scripts/make-fixtures.sh";
    for (const Reference& ref : refs) {
        SCOPED_TRACE(ref.name);
        auto scan = ScanMp3File(Fixture(ref.name));
        ASSERT_TRUE(scan.has_value());
        EXPECT_EQ(scan->frames, ref.frames);
        EXPECT_EQ(scan->samples, ref.samples);
        EXPECT_EQ(scan->sampleRate, ref.rate);
        // Integer division drops the fraction: 1152 samples at 44100 Hz are 1152000 / 44100 = 26
        // ms, not 26.12.
        EXPECT_EQ(scan->Milliseconds(), ref.samples * 1000 / ref.rate);
    }
}

// An ID3v2 tag around `body`.
Bytes Id3v2(const Bytes& body, bool footer)
{
    // The size goes into four bytes of seven bits each, so no size byte can have its top bit set
    // and look like the start of a frame. The 1500-byte preview gives 0, 0, 11, 92, since 11 * 128
    // + 92 = 1500.
    const std::size_t size = body.size();
    Bytes tag = {'I',
                 'D',
                 '3',
                 4,
                 0,
                 std::uint8_t(footer ? 0x10 : 0),
                 std::uint8_t((size >> 21) & 0x7F),
                 std::uint8_t((size >> 14) & 0x7F),
                 std::uint8_t((size >> 7) & 0x7F),
                 std::uint8_t(size & 0x7F)};
    tag.insert(tag.end(), body.begin(), body.end());
    if (footer) {
        // The footer repeats the ten header bytes with the letters reversed. The size field does
        // not count it, so a reader has to see flag 0x10 to skip these ten bytes as well.
        Bytes foot(tag.begin(), tag.begin() + 10);
        foot[0] = '3', foot[1] = 'D', foot[2] = 'I';
        tag.insert(tag.end(), foot.begin(), foot.end());
    }
    return tag;
}

Bytes Text(const std::string& text, std::size_t size)
{
    Bytes out(text.begin(), text.end());
    // Pads with blanks, which cannot be mistaken for a frame header, and would cut a text longer
    // than `size`.
    out.resize(size, ' ');
    return out;
}

// Where a frame boundary lies: the CBR fixture's frames are all one size but for padding, so the
// scan of its first frames gives them.
std::size_t FrameBoundaryNear(const Bytes& mp3, std::size_t at)
{
    while (at + 1 < mp3.size() && !(mp3[at] == 0xFF && (mp3[at + 1] & 0xE0) == 0xE0)) ++at;
    return at;
}

TEST(Mp3Duration, TagsAndJunkAroundTheFramesDoNotChangeTheCount)
{
    const Bytes cbr = ReadAll(Fixture("cbr.mp3"));
    ASSERT_FALSE(cbr.empty());
    const auto plain = ScanMp3Frames(cbr);
    ASSERT_TRUE(plain.has_value());
    // A tag that holds a few frames of sound itself, as an embedded preview would: they are the tag's,
    // not the stream's.
    const Bytes preview(cbr.begin(), cbr.begin() + 1500);

    struct Case {
        const char* name;
        std::function<Bytes()> make;
        // How many frames fewer than in the untouched fixture the scan should find.
        std::int64_t framesLost;
    };
    const Case cases[] = {
        {"ID3v2 in front",
         [&] {
             Bytes b = Id3v2(preview, false);
             b.insert(b.end(), cbr.begin(), cbr.end());
             return b;
         },
         0},
        {"ID3v2 with footer",
         [&] {
             Bytes b = Id3v2(preview, true);
             b.insert(b.end(), cbr.begin(), cbr.end());
             return b;
         },
         0},
        {"two ID3v2 tags",
         [&] {
             Bytes b = Id3v2(preview, false);
             Bytes second = Id3v2(Text("TIT2", 200), false);
             b.insert(b.end(), second.begin(), second.end());
             b.insert(b.end(), cbr.begin(), cbr.end());
             return b;
         },
         0},
        {"ID3v1 at the end",
         [&] {
             Bytes b = cbr;
             Bytes t = Text("TAGTitle", 128);
             b.insert(b.end(), t.begin(), t.end());
             return b;
         },
         0},
        {"APE tag at the end",
         [&] {
             Bytes b = cbr;
             Bytes t = Text("APETAGEX", 64);
             b.insert(b.end(), t.begin(), t.end());
             return b;
         },
         0},
        {"junk between frames",
         [&] {
             Bytes b = cbr;
             // The bytes FF FB pass for a frame header, and the blank after them even reads as 40
             // kbit/s at 44100 Hz. Such a frame would be 144 * 40000 / 44100 = 130 bytes long, but
             // another blank stands there instead of a next header, so the scan must not count it.
             Bytes junk = Text("junk \xff\xfb junk", 333);
             // Inserting at a boundary keeps the real frames whole, which is why this case loses
             // none.
             b.insert(b.begin() + static_cast<long>(FrameBoundaryNear(cbr, cbr.size() / 2)), junk.begin(), junk.end());
             return b;
         },
         0},
        {"junk before the first frame",
         [&] {
             Bytes b = Text("RIFF????", 700);
             b.insert(b.end(), cbr.begin(), cbr.end());
             return b;
         },
         0},
        {"last frame cut off", [&] { return Bytes(cbr.begin(), cbr.end() - 100); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scan = ScanMp3Frames(c.make());
        ASSERT_TRUE(scan.has_value());
        EXPECT_EQ(scan->frames, plain->frames - c.framesLost);
        // An MPEG-1 Layer III frame holds 1152 samples, so the cut-off last frame takes exactly
        // that many with it.
        EXPECT_EQ(scan->samples, (plain->frames - c.framesLost) * 1152);
    }
}

TEST(Mp3Duration, WhatIsNotMpegAudioHasNoLength)
{
    for (const char* name : {"random.mp3", "text.mp3", "tone.wav", "notes.mid", "no-such-file.mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ScanMp3File(Fixture(name)).has_value());
    }
    // On Linux a directory can be opened like a file, but reading from it fails.
    EXPECT_FALSE(ScanMp3File(FixturesDir()).has_value());
    EXPECT_FALSE(ScanMp3Frames({}).has_value());
    EXPECT_FALSE(ScanMp3Frames(Id3v2(Text("TIT2", 50), false)).has_value()) << "a tag alone";
}

// Whether a file's length must be counted is told from its start alone: MPEG audio whose first frame
// is sound, not a header giving the frames. Other formats are not taken for it, even those whose
// headers begin with a sync-like 0xFF (ADTS) or whose bytes hold an MP3 further in. (tagged.mp3 has
// ffmpeg's Info frame after its tags.)
TEST(Mp3Duration, OnlyAStreamWithoutAHeaderFrameIsToBeCounted)
{
    const struct {
        const char* name;
        bool headerless;
    } files[] = {
        {"cbr.mp3", true},        {"vbr.mp3", true},       {"mpeg2.mp3", true},        {"tagged.mp3", false},
        {"vbr-xing.mp3", false},  {"gapless1.mp3", false}, {"join-ff-vbr.mp3", false}, {"tone.wav", false},
        {"tone.wma", false},      {"tone.ogg", false},     {"tone.flac", false},       {"tone.m4a", false},
        {"real-adts.aac", false}, {"random.mp3", false},   {"text.mp3", false},        {"no-such-file.mp3", false},
    };
    for (const auto& [name, headerless] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(StartsWithHeaderlessMp3(Fixture(name)), headerless);
    }
    EXPECT_FALSE(StartsWithHeaderlessMp3(FixturesDir()));

    const Bytes cbr = ReadAll(Fixture("cbr.mp3"));
    ASSERT_FALSE(cbr.empty());
    Bytes tagged = Id3v2(Text("TIT2", 50), false);
    tagged.insert(tagged.end(), cbr.begin(), cbr.end());
    EXPECT_TRUE(StartsWithHeaderlessMp3(tagged)) << "an ID3v2 tag in front";
    Bytes padded = Id3v2(Text("TIT2", 50), false);
    padded.insert(padded.end(), 3000, 0);
    padded.insert(padded.end(), cbr.begin(), cbr.end());
    EXPECT_TRUE(StartsWithHeaderlessMp3(padded)) << "zeros after the tag";
    Bytes riff = Text("RIFF????", 700);
    riff.insert(riff.end(), cbr.begin(), cbr.end());
    EXPECT_FALSE(StartsWithHeaderlessMp3(riff)) << "another container's header in front";
    EXPECT_FALSE(StartsWithHeaderlessMp3(Bytes(cbr.begin(), cbr.begin() + 600))) << "less than the frames to tell";
    EXPECT_FALSE(StartsWithHeaderlessMp3(Bytes{}));
}

// A file of the test's own, removed with the object.
class ScratchFile {
public:
    explicit ScratchFile(const Bytes& bytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "rorizu-mp3-XXXXXX").string();
        // mkstemp writes the unique name over the X's, so it needs a writable buffer, and it
        // creates the file, which reserves the name.
        const int fd = ::mkstemp(pattern.data());
        path_ = pattern;
        if (fd >= 0) ::close(fd);
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a test resizes or scans it.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~ScratchFile() { std::filesystem::remove(path_); }
    // A copy would remove the same path a second time, possibly while the other object still uses
    // it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

Bytes Repeated(const Bytes& bytes, std::size_t times)
{
    Bytes out;
    out.reserve(bytes.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// The scan reads a bounded amount whatever the file: what lies beyond is either no stream (a long
// run without frames ends it) or estimated from the rate counted so far.
// The encoder's delay and padding, from the LAME-format tag of LAME's own files and of ffmpeg's,
// which names itself there: the frames less them are the 3.000 s the tone was (ffmpeg, which reads
// the tag under any name, decodes that much). A tag of another name whose checksum does not hold
// is not taken for one, nor its numbers.
TEST(Mp3Duration, TheEncodersDelayAndPaddingAreLeftOutWhateverEncoderNamedTheTag)
{
    const struct {
        const char* name;
        bool namedLame;
    } files[] = {{"join-ff-a.mp3", false}, {"join-ff-vbr.mp3", false}, {"join-lame.mp3", true}};
    for (const auto& [name, namedLame] : files) {
        SCOPED_TRACE(name);
        const auto gap = ReadMp3EncoderGap(Fixture(name));
        ASSERT_TRUE(gap);
        EXPECT_EQ(gap->namedLame, namedLame);
        EXPECT_EQ(gap->delay, 576);
        const auto frames = ScanMp3File(Fixture(name));
        ASSERT_TRUE(frames);
        EXPECT_EQ(frames->samples, 132300);
        EXPECT_EQ(frames->frames * 1152 - gap->delay - gap->padding, 132300);

        Bytes bytes = ReadAll(Fixture(name));
        ASSERT_EQ(ReadMp3EncoderGap(bytes)->nameOffset, gap->nameOffset);
        const char* lame = "LAME";
        EXPECT_EQ(std::equal(lame, lame + 4, bytes.begin() + static_cast<std::ptrdiff_t>(gap->nameOffset)), namedLame);
        // A bit of the encoder's settings changed: the checksum no longer holds.
        bytes.at(gap->nameOffset + 10) ^= 1;
        EXPECT_EQ(ReadMp3EncoderGap(bytes).has_value(), namedLame);
        EXPECT_EQ(ScanMp3Frames(bytes)->samples, namedLame ? 132300 : frames->frames * 1152);
    }
}

// The scan reads a bounded amount whatever the file: what lies beyond is either no stream (a long
// run without frames ends it) or estimated from the rate counted so far.
TEST(Mp3Duration, HugeFilesCostABoundedScan)
{
    const Bytes cbr = ReadAll(Fixture("cbr.mp3"));
    const auto plain = ScanMp3Frames(cbr);
    ASSERT_TRUE(plain.has_value());

    {
        SCOPED_TRACE("a real head, then 8 GiB of holes");
        ScratchFile file(cbr);
        // Growing the file appends zero bytes, which contain no frame header. The shift is done in
        // uintmax_t because 8 << 30 does not fit a 32-bit int.
        std::filesystem::resize_file(file.path(), std::uintmax_t{8} << 30);
        const auto scan = ScanMp3File(file.path());
        ASSERT_TRUE(scan.has_value());
        EXPECT_EQ(scan->frames, plain->frames);
        EXPECT_FALSE(scan->estimated);
    }
    {
        SCOPED_TRACE("100 000 empty ID3 tags in front");
        // An empty tag is just its ten header bytes, so the first frame lies 1,000,000 bytes into
        // the file.
        Bytes tagged = Repeated(Id3v2({}, false), 100000);
        tagged.insert(tagged.end(), cbr.begin(), cbr.end());
        ScratchFile file(tagged);
        const auto scan = ScanMp3File(file.path());
        ASSERT_TRUE(scan.has_value());
        EXPECT_EQ(scan->frames, plain->frames);
    }
    {
        SCOPED_TRACE("frames for 40 MiB, past what is counted one by one");
        const Bytes sixty = ReadAll(Fixture("sixty.mp3"));
        const auto one = ScanMp3Frames(sixty);
        ASSERT_TRUE(one.has_value());
        // Rounds down to whole copies: a file of 1,000,000 bytes would be repeated 41 times. The
        // check above also keeps an empty fixture from causing a division by zero.
        const std::size_t copies = (40u << 20) / sixty.size();
        ScratchFile file(Repeated(sixty, copies));
        const auto scan = ScanMp3File(file.path());
        ASSERT_TRUE(scan.has_value());
        EXPECT_TRUE(scan->estimated);
        const double exact = static_cast<double>(one->samples) * static_cast<double>(copies);
        // An estimate may be off by a thousandth: 100,000 samples in 100 million.
        EXPECT_NEAR(static_cast<double>(scan->samples), exact, exact * 0.001);
    }
}

}  // namespace
}  // namespace rorizu
