#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MonitorTape.h"
#include "PrivatePulse.h"
#include "RunQueue.h"
#include "TestKit.h"
#include "platform/CueSheet.h"
#include "platform/CueTrackDevice.h"
#include "platform/GstMediaDevice.h"

namespace rorizu {
namespace {

using namespace std::chrono_literals;
using test::Fixture;
using test::MonitorTape;
using test::ScopedEnv;

// The album's tracks: each its own pitch, starting where its sheet's INDEX 01 puts it.
struct AlbumTrack {
    double hz;
    double startMs;
    std::int32_t lengthMs;
};
constexpr AlbumTrack kAlbum[] = {{330, 0, 2507}, {660, 188 * 40.0 / 3, 3093}, {1320, 5600, 4000}};

// A sheet over the album's WAV copy, in a folder of its own beside it.
std::string WavSheet(const test::TempDir& dir)
{
    ::symlink(Fixture("cue-album.wav").c_str(), (dir / "album.wav").c_str());
    test::WriteText(dir / "album.cue", "FILE \"album.wav\" WAVE\n"
                                       "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                       "TRACK 02 AUDIO\nINDEX 01 00:02:38\n"
                                       "TRACK 03 AUDIO\nINDEX 01 00:05:45\n");
    return dir / "album.cue";
}

class CueTrackDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!pulse_.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
        server_ = std::make_unique<ScopedEnv>("PULSE_SERVER", pulse_.server());
    }
    test::PrivatePulse pulse_;
    std::unique_ptr<ScopedEnv> server_;
};

// The advance inside one file, as the tick drives it: each next track queued while the one before
// plays, the device pumped every few milliseconds. At the monitor the tracks follow without a gap,
// each new pitch where its sheet puts it.
TEST_F(CueTrackDeviceTest, TheTracksOfOneFileFollowWithoutAGapEachWhereItsSheetPutsIt)
{
    test::TempDir wavDir("rorizu-cue");
    const struct {
        const char* what;
        std::string sheet;
    } cases[] = {
        {"FLAC, a Windows-1251 sheet", Fixture("cue-1251.cue")},
        {"WavPack, a UTF-8 sheet with its byte-order mark", Fixture("cue-bom.cue")},
        {"WAV", WavSheet(wavDir)},
        {"FLAC with its sheet inside", Fixture("cue-embedded.flac")},
        {"FLAC with its CD's table of contents inside", Fixture("cue-block.flac")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonitorTape tape;
        if (!tape.error().empty()) GTEST_SKIP() << "the monitor cannot be recorded: " << tape.error();
        ASSERT_TRUE(tape.WaitUntilRecording());
        CueTrackDevice device(std::make_unique<GstMediaDevice>());
        const std::vector<std::string> tracks = CueSheetEntries(c.sheet);
        ASSERT_EQ(tracks.size(), 3u);
        device.SetFileName(tracks[0]);
        ASSERT_NO_THROW(device.Open());
        EXPECT_EQ(device.Length(), kAlbum[0].lengthMs);
        EXPECT_EQ(device.Position(), 0);
        device.QueueNext(tracks[1]);
        device.Play();
        std::vector<std::string> wentOn;
        std::vector<std::int32_t> lengths;
        const auto deadline = test::Clock::now() + 60s;
        while (test::Clock::now() < deadline) {
            device.Pump();
            if (std::string went = device.TakeWentOn(); !went.empty()) {
                wentOn.push_back(went);
                lengths.push_back(device.Length());
                EXPECT_LT(device.Position(), 500) << "counted from the new track's start";
                if (wentOn.size() == 1) device.QueueNext(tracks[2]);
            }
            if (device.Mode() != MediaMode::Playing) break;
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(wentOn, (std::vector<std::string>{tracks[1], tracks[2]}));
        EXPECT_EQ(lengths, (std::vector<std::int32_t>{kAlbum[1].lengthMs, kAlbum[2].lengthMs}));
        EXPECT_EQ(device.Mode(), MediaMode::Stopped) << "the last track ends with its file";
        EXPECT_EQ(device.Position(), device.Length());
        // What was played reaches the recording a recording buffer later.
        std::this_thread::sleep_for(1s);

        const std::vector<std::int16_t> s = tape.Samples();
        if (tape.LostSamples()) {
            ADD_FAILURE() << "the monitor's recording lost samples";
            continue;
        }
        const auto start = MonitorTape::FirstLoud(s);
        ASSERT_TRUE(start) << "nothing heard";
        EXPECT_NEAR(MonitorTape::PitchAt(s, *start + 441), kAlbum[0].hz, 10);
        std::size_t from = *start;
        for (int t = 1; t < 3; ++t) {
            const auto at = MonitorTape::ToneStart(s, from, kAlbum[t].hz);
            ASSERT_TRUE(at) << "track " << t + 1 << "'s pitch never heard";
            EXPECT_NEAR(MonitorTape::Ms(*at - *start), kAlbum[t].startMs, 10) << "track " << t + 1;
            from = *at;
        }
        const auto end = MonitorTape::LastLoud(s);
        EXPECT_LE(MonitorTape::Ms(MonitorTape::LongestQuiet(s, *start, *end)), 1.0) << "a gap in the sound";
    }
}

// How long this thread and the device's track-end alarm have waited for a core, in all.
std::chrono::nanoseconds AlarmAndPumpHeldOff()
{
    std::chrono::nanoseconds total = test::RunQueueDelay(getpid(), gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "rorizu-trackend")
            total += test::RunQueueDelay(getpid(), static_cast<pid_t>(std::stol(task.path().filename().string())));
    }
    return total;
}

// A track played on its own ends where the next one in its file begins: that one is not heard.
// Within the track, a seek counts from its start.
TEST_F(CueTrackDeviceTest, ATrackAloneEndsWhereItsRangeEndsAndSeeksWithinIt)
{
    MonitorTape tape;
    if (!tape.error().empty()) GTEST_SKIP() << "the monitor cannot be recorded: " << tape.error();
    ASSERT_TRUE(tape.WaitUntilRecording());
    CueTrackDevice device(std::make_unique<GstMediaDevice>());
    const std::vector<std::string> tracks = CueSheetEntries(Fixture("cue-1251.cue"));
    device.SetFileName(tracks[1]);
    ASSERT_NO_THROW(device.Open());
    EXPECT_EQ(device.Length(), kAlbum[1].lengthMs);
    EXPECT_EQ(device.Tags().title, "Второй");
    EXPECT_EQ(device.Tags().album, "Тестовый альбом");
    EXPECT_EQ(device.Tags().artist, "Rorizu Tests");
    EXPECT_EQ(device.Tags().trackNumber, 2);
    // Pumped as the player's tick runs while a track plays: every 40 ms, and at once on the news.
    std::mutex lock;
    std::condition_variable told;
    bool news = false;
    device.SetNewsCallback([&] {
        std::lock_guard hold(lock);
        news = true;
        told.notify_all();
    });
    device.SetPosition(2000);
    EXPECT_EQ(device.Position(), 2000);
    // The stop at the end runs through two threads: the alarm's, then this one's, pumping. What a
    // busy machine held them off a core may come on top of the bound.
    const auto heldOffBefore = AlarmAndPumpHeldOff();
    device.Play();
    const auto deadline = test::Clock::now() + 30s;
    while (test::Clock::now() < deadline && device.Mode() == MediaMode::Playing) {
        device.Pump();
        std::unique_lock hold(lock);
        told.wait_for(hold, 40ms, [&] { return news; });
        news = false;
    }
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(device.Position(), kAlbum[1].lengthMs);
    const double heldOffMs = std::chrono::duration<double, std::milli>(AlarmAndPumpHeldOff() - heldOffBefore).count();
    std::this_thread::sleep_for(1s);
    const std::vector<std::int16_t> s = tape.Samples();
    const auto start = MonitorTape::FirstLoud(s);
    ASSERT_TRUE(start);
    EXPECT_NEAR(MonitorTape::PitchAt(s, *start + 441), kAlbum[1].hz, 10) << "the seek landed in track 2";
    const auto end = MonitorTape::LastLoud(s);
    // From 2 s into track 2 to its end. The stop comes as the track's last sample is heard, and
    // what the sound server holds by then still plays: of track 3, no more than 10 ms. (On a loaded
    // machine the recording may lose a few milliseconds: no clock for where the sound ends.)
    EXPECT_LE(MonitorTape::Ms(*end - *start), kAlbum[1].lengthMs - 2000 + 10 + heldOffMs)
        << "the threads were held off " << heldOffMs << " ms";
    EXPECT_GE(MonitorTape::Ms(*end - *start), kAlbum[1].lengthMs - 2000 - 100);
    if (const auto three = MonitorTape::ToneStart(s, *start, kAlbum[2].hz, 88)) {
        EXPECT_LE(MonitorTape::Ms(*end - *three), 10 + heldOffMs)
            << "track 3 was heard; the threads were held off " << heldOffMs << " ms";
    }

    // At its end, Play starts the track again from its own start, not its file's.
    device.Play();
    device.Pump();
    EXPECT_LT(device.Position(), 500);
    EXPECT_EQ(device.Length(), kAlbum[1].lengthMs);
    device.Close();
    device.SetNewsCallback({});
}

TEST_F(CueTrackDeviceTest, ATrackPastItsFilesEndIsRefusedAtTheOpen)
{
    test::TempDir dir("rorizu-cue");
    ::symlink(Fixture("cue-album.flac").c_str(), (dir / "album.flac").c_str());
    test::WriteText(dir / "album.cue", "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                       "TRACK 02 AUDIO\nINDEX 01 00:30:00\n");
    CueTrackDevice device(std::make_unique<GstMediaDevice>());
    for (int track : {1, 2}) {
        device.SetFileName(CueTrackPath(dir / "album.cue", track));
        try {
            device.Open();
            ADD_FAILURE() << "track " << track << " opened";
        } catch (const EMCIDeviceError& error) {
            EXPECT_STREQ(error.what(),
                         ("The sheet's track " + std::to_string(track) + " lies past the end of its file.").c_str());
        }
        EXPECT_FALSE(device.IsOpen());
    }
}

std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// How many times a thread of this process has gone to sleep and been woken (the kernel's count).
long Wakeups(const std::string& tid)
{
    std::ifstream status("/proc/self/task/" + tid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
    }
    return -1;
}

// The tick pumps the device 25 times a second, and each pump reckons the track's end from the
// position, read in whole milliseconds: set from every one, the same end came some milliseconds
// sooner on about every other tick, and each time the alarm's thread was woken for it, far from
// the end (11 times a second). Only the end's last second needs the alarm.
TEST_F(CueTrackDeviceTest, FarFromATracksEndTheTicksLeaveTheAlarmsThreadAsleep)
{
    test::TempDir dir("rorizu-cue");
    ::symlink(Fixture("thirty.wav").c_str(), (dir / "long.wav").c_str());
    test::WriteText(dir / "long.cue", "FILE \"long.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                      "TRACK 02 AUDIO\nINDEX 01 00:25:00\n");
    const std::set<std::string> before = ThreadIds();
    CueTrackDevice device(std::make_unique<GstMediaDevice>());
    std::vector<std::string> own;
    for (const std::string& id : ThreadIds()) {
        if (!before.contains(id)) own.push_back(id);
    }
    ASSERT_EQ(own.size(), 1u) << "the device's alarm thread, made with it";
    device.SetFileName(CueTrackPath(dir / "long.cue", 1));
    ASSERT_NO_THROW(device.Open());
    device.Play();
    const auto tick = [&] {
        device.Pump();
        std::this_thread::sleep_for(40ms);
    };
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            tick();
            return device.Position() > 500;
        },
        10s))
        << "the track does not play";

    const long asleep = Wakeups(own[0]);
    for (int i = 0; i < 50; ++i) tick();
    const long woken = Wakeups(own[0]) - asleep;
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    // A spurious wakeup or two is the kernel's; one every other tick is the fault.
    EXPECT_LE(woken, 5) << "the alarm's thread woke " << woken << " times in 50 ticks";
    device.Close();
}

}  // namespace
}  // namespace rorizu
