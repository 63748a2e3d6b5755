#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OwnSoundServer.h"
#include "SampleRecorder.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// The gapless join as heard: the device goes on into the next file when the sound server plays its
// first frame, not when the audio sink is handed it (the server's buffer earlier), and until then
// it reads as the file before, running on to its end. Two counting files (the second counting from
// 2^20), recorded at the null sink's monitor, tell which frame was heard when.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::FixturesDir;
using test::WaitUntil;

constexpr std::uint32_t kSecondFirst = 1u << 20;
constexpr std::uint32_t kFirstLast = 2 * 44100 - 1;
constexpr double kFramesPerMs = 44.1;
// One playing tick: how far off the join may be shown.
constexpr double kTickMs = 40;

struct Read {
    std::size_t recorded;  // frames the monitor had recorded when the device was read
    std::int32_t position;
};

// The count a recorded frame holds; 0 for silence.
std::uint32_t CountOf(const test::Frame& f)
{
    return static_cast<std::uint16_t>(f.left) | (std::uint32_t{static_cast<std::uint16_t>(f.right)} << 16);
}

// The first counting file opened and played.
void PlayTheFirstFile(GstMediaDevice& device)
{
    device.SetFileName(FixturesDir() + "/counting-a.wav");
    device.Open();
    device.Play();
}

// Reads the device every 5 ms, as a fast tick would, until it goes on into the next file or stops
// playing; each read kept with what the monitor had recorded by then. The read that went on.
std::optional<std::size_t> ReadUntilItGoesOn(GstMediaDevice& device, test::SampleRecorder& recorder,
                                             std::vector<Read>& reads)
{
    std::optional<std::size_t> joinRead;
    WaitUntil(
        [&] {
            device.Pump();
            const bool went = !device.TakeWentOn().empty();
            reads.push_back({recorder.FrameCount(), device.Position()});
            if (went) joinRead = reads.size() - 1;
            std::this_thread::sleep_for(5ms);
            return went || device.Mode() != MediaMode::Playing;
        },
        20s);
    return joinRead;
}

// Each on a sound server of its own, whose monitor records every frame from the start.
class HeardJoin : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sound.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
        ASSERT_EQ(sound.Record(), "");
    }

    test::OwnSoundServer sound;
};

TEST_F(HeardJoin, TheDeviceGoesOnIntoTheNextFileWhenItIsHeard)
{
    GstMediaDevice device;
    PlayTheFirstFile(device);
    device.QueueNext(FixturesDir() + "/counting-b.wav");
    std::vector<Read> reads;
    const std::optional<std::size_t> joined = ReadUntilItGoesOn(device, sound.recorder(), reads);
    ASSERT_TRUE(joined) << "never went on into the next file";
    const std::size_t joinRead = *joined;
    for (int i = 0; i < 60; ++i) {
        device.Pump();
        reads.push_back({sound.recorder().FrameCount(), device.Position()});
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(300ms);
    const std::vector<test::Frame> frames = sound.recorder().Frames();
    device.Close();

    // How late the monitor records what is heard, from the reads while the first file played on
    // its own: the position read against the frame then last recorded.
    std::vector<double> lags;
    for (std::size_t i = 0; i + 50 < joinRead; ++i) {
        const std::uint32_t heard = CountOf(frames[reads[i].recorded - 1]);
        if (heard > 0 && heard < kSecondFirst) lags.push_back(reads[i].position - heard / kFramesPerMs);
    }
    ASSERT_FALSE(lags.empty());
    std::nth_element(lags.begin(), lags.begin() + lags.size() / 2, lags.end());
    const double lag = lags[lags.size() / 2];

    const auto firstOfSecond =
        std::find_if(frames.begin(), frames.end(), [](const test::Frame& f) { return CountOf(f) >= kSecondFirst; });
    ASSERT_NE(firstOfSecond, frames.end()) << "the next file was never heard";
    const auto heardAt = static_cast<double>(firstOfSecond - frames.begin());
    const double shownEarly = (heardAt - static_cast<double>(reads[joinRead].recorded)) / kFramesPerMs - lag;
    const Read& before = reads[joinRead - 1];
    // The first read at least 80 ms of sound after the join.
    const auto later = std::find_if(reads.begin() + joinRead, reads.end(), [&](const Read& r) {
        return static_cast<double>(r.recorded) >= reads[joinRead].recorded + 80 * kFramesPerMs;
    });
    ASSERT_NE(later, reads.end());
    std::cout << "the join shown " << shownEarly << " ms before it was heard (monitor lag " << lag
              << " ms); the read before it " << before.position << " ms of 2000; 80 ms of sound after it "
              << later->position << " ms\n";
    EXPECT_LE(shownEarly, kTickMs) << "the join was shown before it was heard";
    EXPECT_GE(before.position, 2000 - kTickMs) << "before the join the position runs on to the end";
    EXPECT_GE(later->position, 80 - kTickMs) << "after the join the position runs from the start";
}

// The same, on the monitor's own clock: nothing is taken as the recording's delay. Every read while
// the first file plays on its own is held against the frame last recorded then, and the read that
// goes on against the first frame of the next file. The recording hands its frames over in blocks
// of 10 ms, so what it holds at a read was heard up to a block or two before.
TEST_F(HeardJoin, ThePositionAndTheJoinAreReadWhenTheSoundIsHeard)
{
    GstMediaDevice device;
    PlayTheFirstFile(device);
    // The sound server held up as the stream starts (a busy machine; a server waking from rest does
    // the same): it plays the stream late, while the pipeline's clock runs on.
    ASSERT_TRUE(sound.pulse().Suspend());
    std::this_thread::sleep_for(300ms);
    sound.pulse().Resume();
    device.QueueNext(FixturesDir() + "/counting-b.wav");
    std::vector<Read> reads;
    ASSERT_TRUE(ReadUntilItGoesOn(device, sound.recorder(), reads)) << "never went on into the next file";
    std::this_thread::sleep_for(300ms);
    const std::vector<test::Frame> frames = sound.recorder().Frames();
    device.Close();

    std::vector<double> ahead;
    for (const Read& r : reads) {
        if (r.recorded == 0) continue;
        const std::uint32_t heard = CountOf(frames[r.recorded - 1]);
        if (heard > 4410 && heard < kFirstLast - 4410) ahead.push_back(r.position - heard / kFramesPerMs);
    }
    ASSERT_GE(ahead.size(), 20u) << "too few reads while the first file was heard";
    std::sort(ahead.begin(), ahead.end());
    const double median = ahead[ahead.size() / 2];

    const auto firstOfSecond =
        std::find_if(frames.begin(), frames.end(), [](const test::Frame& f) { return CountOf(f) >= kSecondFirst; });
    ASSERT_NE(firstOfSecond, frames.end()) << "the next file was never heard";
    const double joinEarly =
        (static_cast<double>(firstOfSecond - frames.begin()) - static_cast<double>(reads.back().recorded)) /
        kFramesPerMs;
    std::cout << "the position read " << median << " ms ahead of the sound recorded (" << ahead.front() << " to "
              << ahead.back() << "); the join read " << joinEarly << " ms before its first frame was recorded\n";
    EXPECT_LE(median, kTickMs / 2) << "the position runs ahead of the sound";
    EXPECT_GE(median, -kTickMs / 2) << "the position lags the sound";
    EXPECT_LE(joinEarly, kTickMs) << "the device went on before the next file was heard";
    EXPECT_GE(joinEarly, -2 * kTickMs) << "the device went on long after the next file was heard";
}

// A pause in the file before's last ~70 ms, when the sink has begun the next file already: the rest
// of the file before is heard on the resume, then the next file, and until that is heard the device
// reads as the file before, paused where it stood.
TEST_F(HeardJoin, APauseBeforeTheJoinIsHeardPausesTheFileBefore)
{
    GstMediaDevice device;
    PlayTheFirstFile(device);
    device.QueueNext(FixturesDir() + "/counting-b.wav");
    // The pause comes some 70 ms before the first file's end, when the sink has begun the next one
    // already; or, should the device read the join earlier than that, at once.
    std::string wentOnEarly;
    ASSERT_TRUE(WaitUntil(
        [&] {
            device.Pump();
            wentOnEarly = device.TakeWentOn();
            return device.Position() >= 2000 - 70 || !wentOnEarly.empty();
        },
        20s));
    ASSERT_EQ(wentOnEarly, "") << "the join was shown at " << device.Position() << " ms, before it was heard";
    const std::int32_t beforeThePause = device.Position();
    device.Pause();
    // Paused, it is the file before, where it stood, however long the pause.
    const std::int32_t pausedAt = device.Position();
    EXPECT_GE(pausedAt, beforeThePause);
    EXPECT_LT(pausedAt, 2000);
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(10ms);
        device.Pump();
        EXPECT_EQ(device.TakeWentOn(), "") << "gone on into the next file while paused";
        EXPECT_EQ(device.Mode(), MediaMode::Paused);
        EXPECT_EQ(device.Position(), pausedAt);
    }
    EXPECT_EQ(device.FileName(), FixturesDir() + "/counting-a.wav");
    device.Pause();
    // Played again, it reads as the file before until the next one is heard.
    std::vector<Read> reads;
    const std::optional<std::size_t> joined = ReadUntilItGoesOn(device, sound.recorder(), reads);
    ASSERT_TRUE(joined) << "the next file was not gone into after the resume";
    const std::size_t joinRead = *joined;
    EXPECT_EQ(device.FileName(), FixturesDir() + "/counting-b.wav");
    for (std::size_t i = 0; i < joinRead; ++i) EXPECT_GE(reads[i].position, pausedAt) << "read " << i;
    std::this_thread::sleep_for(300ms);
    const std::vector<test::Frame> frames = sound.recorder().Frames();
    const std::vector<std::uint32_t> counts = test::CountsHeard(frames);
    device.Close();

    std::vector<std::uint32_t> first;
    std::copy_if(counts.begin(), counts.end(), std::back_inserter(first),
                 [](std::uint32_t c) { return c < kSecondFirst; });
    ASSERT_FALSE(first.empty());
    const std::vector<std::int64_t> jumps = test::CountJumps(first);
    std::cout << "paused at " << pausedAt << " ms; the first file heard to its frame " << first.back() << " of "
              << kFirstLast << ", " << jumps.size() << " jumps:";
    for (const std::int64_t jump : jumps) std::cout << ' ' << jump;
    std::cout << '\n';
    EXPECT_GE(first.back(), kFirstLast - 441) << "the end of the file before was never heard";
    for (const std::int64_t jump : jumps) EXPECT_LE(std::abs(jump), 441);
    // The next file is heard from its start, after the file before, and the join is not shown before
    // it is heard (within a tick).
    const auto firstOfSecond =
        std::find_if(frames.begin(), frames.end(), [](const test::Frame& f) { return CountOf(f) >= kSecondFirst; });
    ASSERT_NE(firstOfSecond, frames.end()) << "the next file was never heard";
    EXPECT_LE(CountOf(*firstOfSecond) - kSecondFirst, 441u) << "the next file's start was not heard";
    const auto heardAt = static_cast<double>(firstOfSecond - frames.begin());
    const double shownEarly = (heardAt - static_cast<double>(reads[joinRead].recorded)) / kFramesPerMs;
    std::cout << "after the resume the join was shown " << shownEarly << " ms before it was recorded\n";
    EXPECT_LE(shownEarly, kTickMs) << "the join was shown before it was heard";
}

}  // namespace
}  // namespace rorizu
