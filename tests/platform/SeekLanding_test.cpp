#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "SoundInFile.h"
#include "TestKit.h"
#include "platform/WmaDecoder.h"

// A resume goes on from where the pause stood by an accurate flushing seek there: each decoder of the
// lossy formats must then give the file's sound from that very frame on, wherever in a codec frame
// (or, for WMA, after the frame its delay cuts after a flush) the target falls.

namespace rorizu {
namespace {

using test::FixturesDir;

struct LossyFile {
    const char* file;
    const char* chain;
};

TEST(SeekLanding, AnAccurateSeekInALossyFileGivesTheSoundFromItsTarget)
{
    gst_init(nullptr, nullptr);
    RegisterWmaDecoder();
    for (const LossyFile f :
         {LossyFile{"noise.mp3", "mpegaudioparse ! mpg123audiodec"}, LossyFile{"noise.wma", "asfdemux ! rorizuwmadec"},
          LossyFile{"noise.ogg", "oggdemux ! vorbisdec"}}) {
        SCOPED_TRACE(f.file);
        const std::string path = FixturesDir() + "/" + f.file;
        const std::vector<test::Frame> sound = test::DecodedFrames(path, f.chain);
        ASSERT_GT(sound.size(), std::size_t{7 * 44100}) << "the file cannot be decoded here";
        std::cout << f.file << ": landed off the target by";
        // Targets in the first moments, in the middle of codec frames and on their edges.
        for (std::int64_t target = 1000; target < 6 * 44100; target = target * 3 / 2 + 517) {
            const gint64 ns = static_cast<gint64>(gst_util_uint64_scale(target, GST_SECOND, 44100));
            // The first frames a paused pipeline gives after an accurate flushing seek to the target.
            const std::vector<test::Frame> after = test::DecodedFrames(path, f.chain, ns, 2048);
            const std::int64_t at = test::WhereInFile(sound, after, 0, 1024, target - 44100, target + 44100);
            std::cout << ' ' << at - target;
            EXPECT_LE(std::abs(at - target), 1) << "seek to frame " << target << " gave the sound of frame " << at;
        }
        std::cout << " frames\n";
    }
}

}  // namespace
}  // namespace rorizu
