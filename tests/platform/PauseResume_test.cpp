#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BusyCore.h"
#include "OwnSoundServer.h"
#include "RunQueue.h"
#include "SampleRecorder.h"
#include "SoundInFile.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// A resume goes on from where the pause stopped the sound: what the sound server played, recorded
// at its monitor, holds every frame of the file once, whatever the format and wherever the pauses.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::FixturesDir;
using test::WaitUntil;

// At most this much of the file may be skipped or heard twice across a pause: 15 ms. Up to 10.3 ms
// are heard twice, on an idle machine as on a busy one: the null sink renders the streams ahead in
// blocks as long as the monitor's recording asks for (10 ms here), and the block it was rendering
// when the pause stopped the stream is recorded to its end, past where the stream's clock stopped.
// The pause used to skip 100 to 250 ms.
constexpr std::int64_t kMostFramesAmiss = 15 * 44100 / 1000;
constexpr std::int64_t kFileFrames = 8 * 44100;

// The pauses, each after playing this long, then as long paused; the first soon after the start,
// where the sink has only begun its stream.
const std::chrono::milliseconds kPlayedBeforePause[] = {150ms, 900ms, 40ms, 1300ms};
constexpr auto kPausedFor = 400ms;

// How long all of this process's threads (the pipeline's, the streaming ones, libpulse's) have
// waited for a core, in all, by the kernel's count.
std::chrono::nanoseconds ThreadsHeldOff()
{
    std::chrono::nanoseconds total{0};
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        total += test::RunQueueDelay(getpid(), static_cast<pid_t>(std::stol(task.path().filename().string())));
    }
    return total;
}

// Plays `file` through the real device to its end, pausing and resuming on the way when `pauses`,
// and gives every frame the sound server played meanwhile.
// On `busy`, the player's threads share one core with a thread that never sleeps.
std::vector<test::Frame> PlayedThrough(const std::string& file, bool pauses, std::chrono::nanoseconds& heldOff,
                                       bool busy = false)
{
    test::SampleRecorder recorder;
    if (!recorder.error().empty()) {
        ADD_FAILURE() << "the sound server's output cannot be recorded: " << recorder.error();
        return {};
    }
    // The monitor records silence while nothing plays: once it does, the file's first frame is heard.
    EXPECT_TRUE(WaitUntil([&] { return !recorder.Frames().empty(); }, 10s)) << "the monitor records nothing";
    std::optional<test::BusyCore> load;
    if (busy) load.emplace();
    GstMediaDevice device;
    device.SetFileName(FixturesDir() + "/" + file);
    device.Open();
    device.Play();
    // The idle null sink may take a while to start moving: the pauses count from the first sound.
    WaitUntil([&] { return !test::CountsHeard(recorder.Frames()).empty(); }, 10s);
    const auto heldOffBefore = ThreadsHeldOff();
    if (pauses) {
        for (const auto played : kPlayedBeforePause) {
            std::this_thread::sleep_for(played);
            device.Pump();
            device.Pause();
            std::this_thread::sleep_for(kPausedFor);
            device.Pump();
            device.Pause();
        }
    }
    // A bound for a dead device only: the file lasts 8 s, the pauses add 1.6 s.
    const bool ended = WaitUntil(
        [&] {
            device.Pump();
            return device.Mode() != MediaMode::Playing;
        },
        60s);
    EXPECT_TRUE(ended) << file << " never ended";
    heldOff = ThreadsHeldOff() - heldOffBefore;
    // What the server still holds is played out before the recording is read.
    std::this_thread::sleep_for(500ms);
    device.Close();
    return recorder.Frames();
}

// A busy machine can make the sink skip a little in the middle of the sound, which is no pause's
// doing: a run that shows such a glitch is played again, at most this often.
constexpr int kRuns = 3;
// A machine that kept the player's threads off a core for longer than this in a run, all threads
// together, may have made a pause late by more than the pause itself takes: that run is played again.
// Not on the machine made busy on purpose, whose threads are held off all the time.
constexpr std::chrono::milliseconds kMostHeldOff{40};

// A file and how it is heard: a lossless one counts its own frames; the lossy ones keep no
// numbers, but noise never repeats itself: each stretch of it heard is found in the file's own
// decoded sound, to the frame.
struct PausedFile {
    const char* file;
    const char* chain;  // the demuxer and the decoder the player plugs; none for a counting file
};

const PausedFile kLosslessFiles[] = {
    {"counting.wav", nullptr}, {"counting.flac", nullptr}, {"counting.aiff", nullptr}, {"counting.wv", nullptr}};
const PausedFile kLossyFiles[] = {
    {"noise.mp3", "mpegaudioparse ! mpg123audiodec"},
    {"noise.wma", "asfdemux ! rorizuwmadec"},
    {"noise.ogg", "oggdemux ! vorbisdec"},
    // The sound of a video, its pictures beside it.
    {"noise.wmv", "asfdemux ! rorizuwmadec"},
};

// What a pause skipped (above 0) or played twice (below 0), each, and where the sound began.
struct PausesHeard {
    std::vector<std::int64_t> acrossSilence;
    std::int64_t heardFrom = -1;
};

PausesHeard HeardOfCountingFile(const char* file, bool busy)
{
    std::vector<test::Frame> frames;
    test::CountJumpsByGap jumps;
    std::chrono::nanoseconds heldOff{0};
    for (int run = 0; run < kRuns; ++run) {
        frames = PlayedThrough(file, true, heldOff, busy);
        // A pause is silence for 400 ms; 50 ms of it tells it from any glitch.
        jumps = test::CountJumpsAcrossSilence(frames, 50 * 441 / 10);
        if (jumps.inSound.empty() && (busy || heldOff < kMostHeldOff)) break;
        std::cout << file << ": " << jumps.inSound.size() << " glitches in the sound";
        for (const std::int64_t jump : jumps.inSound) std::cout << ' ' << jump;
        std::cout << ", the threads held off " << heldOff.count() / 1'000'000 << " ms by other work: played again\n";
    }
    const std::vector<std::uint32_t> counts = test::CountsHeard(frames);
    EXPECT_FALSE(counts.empty()) << "nothing was heard";
    if (counts.empty()) return {};
    EXPECT_EQ(counts.back(), kFileFrames - 1) << "the end is heard";
    std::cout << file << ": the threads held off " << heldOff.count() / 1'000'000 << " ms;";
    return {jumps.acrossSilence, counts.front()};
}

PausesHeard HeardOfNoiseFile(const PausedFile& f, bool busy)
{
    std::vector<test::Frame> frames;
    // The run that other work held off least is measured.
    std::chrono::nanoseconds heldOff = std::chrono::nanoseconds::max();
    for (int run = 0; run < kRuns; ++run) {
        std::chrono::nanoseconds heldOffNow{0};
        std::vector<test::Frame> played = PlayedThrough(f.file, true, heldOffNow, busy);
        if (heldOffNow < heldOff) {
            frames = std::move(played);
            heldOff = heldOffNow;
        }
        if (busy || heldOff < kMostHeldOff) break;
        std::cout << f.file << ": the threads held off " << heldOffNow.count() / 1'000'000
                  << " ms by other work: played again\n";
    }
    // Decoded once the device has played it: the player's own WMA element is known by then.
    const std::vector<test::Frame> sound = test::DecodedFrames(FixturesDir() + "/" + f.file, f.chain);
    EXPECT_GT(sound.size(), std::size_t{kFileFrames - 44100}) << "the file cannot be decoded here";
    if (sound.size() <= std::size_t{kFileFrames - 44100}) return {};
    const test::JumpsInFile jumps = test::JumpsAcrossSilenceInFile(sound, frames, 50 * 441 / 10);
    // A pause that comes before the resume's sound was heard makes one silence of two.
    EXPECT_FALSE(jumps.acrossSilence.empty()) << "no pause found in the sound";
    EXPECT_GE(jumps.heardFrom, 0) << "the start was not found in the file";
    std::cout << f.file << ": the threads held off " << heldOff.count() / 1'000'000 << " ms;";
    return {jumps.acrossSilence, jumps.heardFrom};
}

void ExpectNothingAmissAcrossThePauses(const PausedFile& f, bool busy)
{
    SCOPED_TRACE(f.file);
    const PausesHeard heard = f.chain ? HeardOfNoiseFile(f, busy) : HeardOfCountingFile(f.file, busy);
    std::cout << (busy ? " on a busy core" : "") << " frames amiss across the pauses:";
    for (const std::int64_t jump : heard.acrossSilence) std::cout << ' ' << jump;
    std::cout << " (above 0 skipped, below heard twice); heard from frame " << heard.heardFrom << " on\n";
    for (const std::int64_t jump : heard.acrossSilence) EXPECT_LE(std::abs(jump), kMostFramesAmiss);
    // The start is clipped as a resume is, and for the same reason.
    EXPECT_LE(heard.heardFrom, kMostFramesAmiss);
}

TEST(PauseResume, NoFrameOfALosslessFileIsSkippedOrHeardTwice)
{
    test::OwnSoundServer server;
    if (!server.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    for (const PausedFile& f : kLosslessFiles) ExpectNothingAmissAcrossThePauses(f, false);
}

// Each pause, wherever it falls in a codec frame: once it skipped a WMA frame and more now and then
// (2300 frames), where asfdemux began an accurate seek after its target (SeekLanding_test.cpp).
TEST(PauseResume, NoSoundOfALossyFileIsSkippedOrHeardTwice)
{
    test::OwnSoundServer server;
    if (!server.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    for (const PausedFile& f : kLossyFiles) ExpectNothingAmissAcrossThePauses(f, false);
}

// Where the pause and the resume are late, every thread of the player waiting for a core: what was
// heard is still what the resume goes on from.
TEST(PauseResume, NothingIsSkippedOrHeardTwiceOnABusyMachine)
{
    test::OwnSoundServer server;
    if (!server.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    for (const PausedFile& f : kLosslessFiles) ExpectNothingAmissAcrossThePauses(f, true);
    for (const PausedFile& f : kLossyFiles) ExpectNothingAmissAcrossThePauses(f, true);
}

// The lossy formats keep no numbers: a steady tone is heard for as long with the pauses as without.
TEST(PauseResume, ALossyFileSoundsAsLongWithPausesAsWithout)
{
    test::OwnSoundServer server;
    if (!server.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    for (const char* file : {"steady.mp3", "steady.ogg", "steady.wma", "steady.wav"}) {
        SCOPED_TRACE(file);
        std::int64_t whole = 0, paused = 0;
        for (int run = 0; run < kRuns; ++run) {
            std::chrono::nanoseconds heldOffThrough{0}, heldOffPaused{0};
            const std::vector<test::Frame> through = PlayedThrough(file, false, heldOffThrough);
            const std::vector<test::Frame> withPauses = PlayedThrough(file, true, heldOffPaused);
            whole = test::FramesSounding(through);
            paused = test::FramesSounding(withPauses);
            const int breaks = test::ToneBreaks(through, 440) + test::ToneBreaks(withPauses, 440);
            if (breaks == 0 && heldOffThrough < kMostHeldOff && heldOffPaused < kMostHeldOff) break;
            std::cout << file << ": " << breaks << " breaks in the tone, the threads held off "
                      << (heldOffThrough + heldOffPaused).count() / 1'000'000 << " ms by other work: played again\n";
        }
        std::cout << file << ": sounded " << whole << " frames played through, " << paused << " with "
                  << std::size(kPlayedBeforePause) << " pauses (" << (whole - paused) * 1000.0 / 44100 << " ms less)\n";
        EXPECT_GT(whole, kFileFrames - 44100) << "played through, most of it is heard";
        EXPECT_LE(std::abs(whole - paused), kMostFramesAmiss * std::int64_t{std::size(kPlayedBeforePause)});
    }
}

}  // namespace
}  // namespace rorizu
