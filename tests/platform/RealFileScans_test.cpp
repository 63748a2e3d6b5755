#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestKit.h"
#include "platform/AdtsDuration.h"
#include "platform/WaveMpegRepair.h"

// The scans that find what GStreamer's parsers miss in files other encoders wrote, on those files
// (scripts/fixtures/realfiles.sh) and on copies damaged or changed as collections hold them.

namespace rorizu {
namespace {

using test::Fixture;
using test::ReadBytes;

std::vector<std::uint8_t> Bytes(const std::string& name)
{
    const std::vector<char> bytes = ReadBytes(Fixture(name));
    return {bytes.begin(), bytes.end()};
}

TEST(AdtsDuration, CountsTheFramesOfRawAacWhateverIsAroundThem)
{
    const std::vector<std::uint8_t> aac = Bytes("real-adts.aac");
    ASSERT_FALSE(aac.empty());
    const auto whole = ScanAdtsFrames(aac);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->sampleRate, 44100);
    // As ffprobe counts the frames (realfiles-reference.txt): 8 s and the encoder's priming.
    EXPECT_EQ(whole->Milliseconds(), 8034);

    // An ID3v2 tag in front (as taggers write one into .aac files): 10 bytes and a body of 300.
    std::vector<std::uint8_t> tagged{'I', 'D', '3', 4, 0, 0, 0, 0, 2, 44};
    tagged.resize(tagged.size() + 300, 0);
    tagged.insert(tagged.end(), aac.begin(), aac.end());
    // Cut in the middle of the last frame (a download stopped short): that frame is not counted.
    std::vector<std::uint8_t> cut(aac.begin(), aac.end() - 100);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int64_t frames;
    } cases[] = {
        {"tagged", tagged, whole->frames},
        {"cut short", cut, whole->frames - 1},
        {"junk after the frames",
         [&] {
             auto b = aac;
             b.insert(b.end(), 5000, 0x55);
             return b;
         }(),
         whole->frames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto scan = ScanAdtsFrames(c.bytes);
        ASSERT_TRUE(scan.has_value());
        EXPECT_EQ(scan->frames, c.frames);
    }
    // What is not ADTS: an MP3 (its sync pattern, another layer), random bytes, nothing.
    for (const char* name : {"cbr.mp3", "random.mp3", "tone.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ScanAdtsFrames(Bytes(name)).has_value());
    }
    EXPECT_FALSE(ScanAdtsFrames({}).has_value());
}

TEST(WaveMpegRepair, TakesInOnlyThePadByteAtTheEndOfAnMp3DataChunk)
{
    // ffmpeg's MP3 in a WAVE: an odd data chunk, its pad byte the file's last.
    const auto repair = RepairForWaveDataSize(Fixture("real-mp3-in.wav"));
    ASSERT_TRUE(repair.has_value());
    const std::vector<std::uint8_t> wav = Bytes("real-mp3-in.wav");
    ASSERT_GE(wav.size(), repair->offset + 4);
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = (size << 8) | wav[repair->offset + static_cast<std::size_t>(i)];
    EXPECT_EQ(size % 2, 1u);
    EXPECT_EQ(repair->value, size + 1);
    EXPECT_EQ(repair->offset + 4 + repair->value, wav.size()) << "the data then ends where the file does";

    test::TempDir dir;
    const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir.path() / name;
        test::WriteBytes(path, std::vector<char>(bytes.begin(), bytes.end()));
        return path;
    };
    // A chunk after the data: the parser finds it, nothing to mend.
    std::vector<std::uint8_t> listAfter = wav;
    for (char c : std::string("LIST\x04\0\0\0INFO", 12)) listAfter.push_back(static_cast<std::uint8_t>(c));
    // Not MPEG: the same bytes said to be PCM.
    std::vector<std::uint8_t> pcm = wav;
    pcm[20] = 1;
    pcm[21] = 0;
    for (const auto& [name, bytes] : {std::pair{"list-after.wav", listAfter}, std::pair{"pcm.wav", pcm}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RepairForWaveDataSize(write(name, bytes)).has_value());
    }
    for (const char* name : {"tone.wav", "cbr.mp3", "no-such-file.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RepairForWaveDataSize(Fixture(name)).has_value());
    }
}

}  // namespace
}  // namespace rorizu
