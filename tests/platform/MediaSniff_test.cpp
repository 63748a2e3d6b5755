#include <gtest/gtest.h>

#include <gst/gst.h>

#include <string>
#include <vector>

#include "TestKit.h"
#include "platform/MediaSniff.h"

// What is queued for the gapless advance is looked at first: a file that plainly is no media is not
// handed over (and taken back, at the cost of a pipeline built anew), while anything that may play
// is.

namespace rorizu {
namespace {

using test::Fixture;
using test::TempDir;

TEST(MediaSniff, EveryFormatPlayedLooksLikeMediaTextAndNothingDoNot)
{
    gst_init(nullptr, nullptr);
    for (const char* name : {"tone.wav", "cbr.mp3", "vbr-xing.mp3", "gapless1.mp3", "tagged.mp3", "mpeg2.mp3",
                             "notes.mid", "tone.wma", "video.wmv"}) {
        EXPECT_TRUE(LooksLikeMedia(Fixture(name))) << name;
    }
    TempDir dir;
    // An MP3 behind a tag longer than what is looked at (a cover picture of 100 KB).
    constexpr int kTagBytes = 100000;
    std::vector<char> tagged = {'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0}) tagged.push_back(static_cast<char>((kTagBytes >> shift) & 0x7F));
    tagged.resize(10 + kTagBytes, 0);
    const std::vector<char> mp3 = test::ReadBytes(Fixture("cbr.mp3"));
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    const std::string behindATag = dir / "cover.mp3";
    test::WriteBytes(behindATag, tagged);
    EXPECT_TRUE(LooksLikeMedia(behindATag));

    const struct {
        const char* name;
        std::string bytes;
    } notMedia[] = {
        {"notes.mp3", "This is not an MP3 file, only a few words of plain text.\n"},
        {"empty.wav", ""},
        {"list.wma", "/home/user/Music/one.wma\r\n/home/user/Music/two.wma\r\n"},
    };
    for (const auto& file : notMedia) {
        const std::string path = dir / file.name;
        test::WriteBytes(path, std::vector<char>(file.bytes.begin(), file.bytes.end()));
        EXPECT_FALSE(LooksLikeMedia(path)) << file.name;
    }
    EXPECT_FALSE(LooksLikeMedia(dir / "missing.mp3"));
}

}  // namespace
}  // namespace rorizu
