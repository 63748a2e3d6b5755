#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "PrivatePulse.h"
#include "TestKit.h"
#include "platform/PulseWaveVolume.h"

// These run against real PulseAudio servers: the one the test command exports in PULSE_SERVER,
// and private ones started here with the project's scripts for the cases that kill a server or
// change its default sink.

namespace rorizu {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

std::optional<std::string> Run(const std::string& command)
{
    return test::CommandOutput(command);
}

using test::WaitUntil;

std::uint32_t Wave(std::uint32_t left, std::uint32_t right)
{
    return left | right << 16;
}
std::uint32_t Left(std::uint32_t wave)
{
    return wave & 0xFFFF;
}
std::uint32_t Right(std::uint32_t wave)
{
    return wave >> 16;
}

// Within one step of each other on both channels.
bool Near(std::uint32_t a, std::uint32_t b)
{
    const auto close = [](std::uint32_t x, std::uint32_t y) { return (x > y ? x - y : y - x) <= 1; };
    return close(Left(a), Left(b)) && close(Right(a), Right(b));
}

// The volume thumb's pixel offset for a wave volume.
long ThumbPixel(std::uint32_t wave)
{
    return std::lround(wave / 4294967295.0 * 60.0);
}

// The raw server volume for a level and back, written independently of the code under test.
long RawFromLevel(std::uint32_t level)
{
    return std::lround(level * 65536.0 / 65535.0);
}
std::uint32_t LevelFromRaw(long raw)
{
    return raw >= 65536 ? 0xFFFF : static_cast<std::uint32_t>(std::lround(raw / 65536.0 * 65535.0));
}

// The digits that follow `key` and any blanks in `text`.
std::optional<long> NumberAfter(const std::string& text, const std::string& key)
{
    const auto at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    std::size_t i = text.find_first_not_of(' ', at + key.size());
    const std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == start) return std::nullopt;
    return std::stol(text.substr(start, i - start));
}

struct RawVolume {
    long left = -1, right = -1;
};

// The sound server's own command-line client, aimed at one server.
class Pactl {
public:
    explicit Pactl(std::string server) : server_(std::move(server)) {}

    std::optional<std::string> Do(const std::string& args) const
    {
        return Run("PULSE_SERVER=" + Quote(server_) + " pactl " + args);
    }

    std::optional<RawVolume> SinkVolume(const std::string& sink = "@DEFAULT_SINK@") const
    {
        const auto out = Do("get-sink-volume " + sink);
        if (!out) return std::nullopt;
        const auto left = NumberAfter(*out, "front-left:"), right = NumberAfter(*out, "front-right:");
        if (!left || !right) return std::nullopt;
        return RawVolume{*left, *right};
    }

    bool SetSinkVolume(long left, long right, const std::string& sink = "@DEFAULT_SINK@") const
    {
        return Do("set-sink-volume " + sink + " " + std::to_string(left) + " " + std::to_string(right)).has_value();
    }

private:
    std::string server_;
};

const char* ExportedServer()
{
    return std::getenv("PULSE_SERVER");
}

// The tests that change the exported server's default sink take turns across processes, since
// the test runner may run them side by side, and put its volume back afterwards.
class OnExportedServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ExportedServer()) GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to test against";
        server_ = ExportedServer();
        pactl_.emplace(server_);
        const std::string lockPath = (fs::temp_directory_path() /
                                      ("rorizu-volume-" + std::to_string(std::hash<std::string>{}(server_)) + ".lock"))
                                         .string();
        lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(lockFd_, 0) << lockPath;
        ASSERT_EQ(::flock(lockFd_, LOCK_EX), 0);
        saved_ = pactl_->SinkVolume();
        ASSERT_TRUE(saved_) << "pactl cannot read the default sink of " << server_;
    }
    void TearDown() override
    {
        if (saved_) pactl_->SetSinkVolume(saved_->left, saved_->right);
        if (lockFd_ >= 0) ::close(lockFd_);
    }

    PulseVolumeOptions Options() const { return PulseVolumeOptions{server_}; }

    std::string server_;
    std::optional<Pactl> pactl_;
    std::optional<RawVolume> saved_;
    int lockFd_ = -1;
};

TEST_F(OnExportedServer, ConstructorReadsTheVolumeBeforeReturning)
{
    ASSERT_TRUE(pactl_->SetSinkVolume(RawFromLevel(0x1234), RawFromLevel(0xABCD)));
    PulseWaveVolume volume;  // the usual server: PULSE_SERVER
    EXPECT_TRUE(volume.HasVolumeControl());
    EXPECT_TRUE(Near(volume.Read(), Wave(0x1234, 0xABCD))) << std::hex << volume.Read();
}

TEST_F(OnExportedServer, WrittenLevelIsWhatTheServerReports)
{
    struct Case {
        std::uint32_t left, right;
    };
    const Case cases[] = {{0, 0}, {1092, 1092}, {32768, 32768}, {65535, 65535}, {65535, 0}, {0, 65535}, {12345, 54321}};
    PulseWaveVolume volume(Options());
    ASSERT_TRUE(volume.HasVolumeControl());
    for (const auto& c : cases) {
        const std::uint32_t written = Wave(c.left, c.right);
        volume.Write(written);
        // The thumb must not flicker back while the server catches up.
        EXPECT_EQ(volume.Read(), written);
        std::optional<RawVolume> got;
        const bool reached = WaitUntil(
            [&] {
                got = pactl_->SinkVolume();
                return got && std::abs(got->left - RawFromLevel(c.left)) <= 1 &&
                       std::abs(got->right - RawFromLevel(c.right)) <= 1;
            },
            3s);
        EXPECT_TRUE(reached) << "wrote " << c.left << "/" << c.right << ", server has "
                             << (got ? std::to_string(got->left) + "/" + std::to_string(got->right) : "nothing");
        EXPECT_EQ(volume.Read(), written);
    }
}

TEST_F(OnExportedServer, OutsideChangeReachesRead)
{
    struct Case {
        long rawLeft, rawRight;
    };
    // Raw server volumes, 65536 being 100 %; above that reads as full.
    const Case cases[] = {{0, 0},     {65536, 65536}, {32768, 32768}, {65536, 0},
                          {0, 65536}, {1000, 70000},  {98304, 98304}, {700, 699}};
    PulseWaveVolume volume(Options());
    ASSERT_TRUE(volume.HasVolumeControl());
    // The change is also told, and by then Read() already gives it: a player at rest shows it at
    // once instead of polling.
    std::atomic<std::uint32_t> readWhenTold{0xFFFFFFFFu};
    volume.SetChangeCallback([&] { readWhenTold = volume.Read(); });
    for (const auto& c : cases) {
        ASSERT_TRUE(pactl_->SetSinkVolume(c.rawLeft, c.rawRight));
        const std::uint32_t expected = Wave(LevelFromRaw(c.rawLeft), LevelFromRaw(c.rawRight));
        EXPECT_TRUE(WaitUntil([&] { return Near(volume.Read(), expected); }, 3s))
            << "server set to " << c.rawLeft << "/" << c.rawRight << ", read " << std::hex << volume.Read();
        EXPECT_EQ(ThumbPixel(volume.Read()), ThumbPixel(expected));
        EXPECT_TRUE(WaitUntil([&] { return Near(readWhenTold, expected); }, 3s))
            << "not told of " << c.rawLeft << "/" << c.rawRight << "; last told " << std::hex << readWhenTold;
    }
    volume.SetChangeCallback({});
    readWhenTold = 1;
    ASSERT_TRUE(pactl_->SetSinkVolume(1234, 1234));
    EXPECT_TRUE(WaitUntil([&] { return Near(volume.Read(), Wave(LevelFromRaw(1234), LevelFromRaw(1234))); }, 3s));
    EXPECT_EQ(readWhenTold, 1u) << "told after the callback was detached";
}

// The callback runs on the volume's own thread and may call back in: read, write, and replace
// itself, as a player that follows the level and detaches its handler does.
TEST_F(OnExportedServer, ACallbackThatCallsBackInDoesNotDeadlock)
{
    PulseWaveVolume volume(Options());
    ASSERT_TRUE(volume.HasVolumeControl());
    std::atomic<bool> calledBackIn{false};
    std::atomic<int> laterCalls{0};
    const std::uint32_t written = Wave(20000, 40000);
    const std::uint32_t trigger = Wave(LevelFromRaw(30000), LevelFromRaw(30000));
    volume.SetChangeCallback([&] {
        // Only the change this test makes: news of the first reading may still be on its way.
        if (calledBackIn || !Near(volume.Read(), trigger)) return;
        volume.Write(written);
        volume.SetChangeCallback([&] { ++laterCalls; });
        calledBackIn = true;
    });
    ASSERT_TRUE(pactl_->SetSinkVolume(30000, 30000));
    if (!WaitUntil([&] { return calledBackIn.load(); }, 5s)) {
        // A deadlocked volume thread would hang the destructor too: end here, saying why.
        std::fprintf(stderr, "the change callback never returned from calling back in: deadlock\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    EXPECT_TRUE(WaitUntil([&] { return Near(volume.Read(), written); }, 3s)) << std::hex << volume.Read();
    std::optional<RawVolume> got;
    EXPECT_TRUE(WaitUntil(
        [&] {
            got = pactl_->SinkVolume();
            return got && std::abs(got->left - RawFromLevel(20000)) <= 1 &&
                   std::abs(got->right - RawFromLevel(40000)) <= 1;
        },
        3s))
        << "the server has " << (got ? std::to_string(got->left) + "/" + std::to_string(got->right) : "nothing");
    ASSERT_TRUE(pactl_->SetSinkVolume(5000, 5000));
    EXPECT_TRUE(WaitUntil([&] { return laterCalls > 0; }, 3s)) << "the replacement callback was never called";
}

TEST_F(OnExportedServer, TheSixtyOneThumbLevelsComeBackThroughTheServer)
{
    PulseWaveVolume writer(Options());
    PulseWaveVolume observer(Options());  // sees the level only through the server's notifications
    ASSERT_TRUE(writer.HasVolumeControl());
    ASSERT_TRUE(observer.HasVolumeControl());
    for (int k = 60; k >= 0; --k) {  // downwards: the first level differs from the saved 100 %
        const auto level = static_cast<std::uint32_t>(std::nearbyint(k / 60.0 * 65535.0));
        const std::uint32_t written = Wave(level, level);
        writer.Write(written);
        const bool reached = WaitUntil([&] { return Near(observer.Read(), written); }, 3s);
        EXPECT_TRUE(reached) << "k=" << k << " wrote " << level << ", read " << std::hex << observer.Read();
        EXPECT_EQ(ThumbPixel(observer.Read()), k);
        EXPECT_EQ(writer.Read(), written) << "k=" << k;
    }
}

TEST_F(OnExportedServer, DragOfWritesNeverShowsAnOlderLevel)
{
    // A drag writes on every tick while the server's echoes of the earlier writes come in: none
    // of them may pull the thumb back, not even for a moment.
    PulseWaveVolume volume(Options());
    ASSERT_TRUE(volume.HasVolumeControl());
    std::uint32_t last = 0;
    int stale = 0;
    for (std::uint32_t level = 0; level <= 0xFFFF; level += 257) {
        last = Wave(level, 0xFFFF - level);
        volume.Write(last);
        const auto until = std::chrono::steady_clock::now() + 2ms;
        while (std::chrono::steady_clock::now() < until) stale += volume.Read() != last;
    }
    EXPECT_EQ(stale, 0);
    PulseWaveVolume observer(Options());
    EXPECT_TRUE(WaitUntil([&] { return observer.Read() == last; }, 3s)) << std::hex << observer.Read();
    std::this_thread::sleep_for(200ms);  // any late echo has arrived by now
    EXPECT_EQ(volume.Read(), last);
}

TEST_F(OnExportedServer, DestructionLeavesNoThreadBehind)
{
    const auto threads = [] {
        return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{});
    };
    const auto before = threads();
    for (int i = 0; i < 20; ++i) {
        PulseWaveVolume volume(Options());
        // Writes and their replies still in flight when the object goes.
        for (std::uint32_t level = 0; level < 10; ++level) volume.Write(Wave(level * 1000, level * 1000));
    }
    EXPECT_EQ(threads(), before);
}

// A scoped change of one environment variable.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PulseWaveVolumeWithoutServer, NothingToControlAndNothingBreaks)
{
    const fs::path tmp = fs::temp_directory_path();
    const fs::path plainFile = tmp / ("rorizu-not-a-socket-" + std::to_string(::getpid()));
    std::ofstream(plainFile) << "x";
    const std::string servers[] = {
        "unix:" + (tmp / "rorizu-no-such-dir" / "native").string(), "unix:" + plainFile.string(),
        "tcp:127.0.0.1:1",  // nothing listens on port 1
    };
    for (const auto& server : servers) {
        ScopedEnv env("PULSE_SERVER", server);
        // A bound far beyond the test's time limit: the constructor must return because the
        // connection failed, not because it gave up waiting.
        PulseWaveVolume volume(PulseVolumeOptions{{}, std::chrono::minutes(10), 20ms});
        EXPECT_FALSE(volume.HasVolumeControl()) << server;
        EXPECT_EQ(volume.Read(), 0u) << server;
        volume.Write(0xFFFFFFFF);
        EXPECT_EQ(volume.Read(), 0u) << server;
        std::this_thread::sleep_for(150ms);  // several retries come and go
        EXPECT_FALSE(volume.HasVolumeControl()) << server;
        EXPECT_EQ(volume.Read(), 0u) << server;
    }
    fs::remove(plainFile);
}

TEST(PulseWaveVolumeServerLife, KilledServerReadsZeroAndIsFollowedAgainAfterItsReturn)
{
    if (!ExportedServer()) GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to test against";
    test::PrivatePulse server;
    ASSERT_TRUE(server.Start());
    const Pactl pactl(server.server());
    ASSERT_TRUE(pactl.SetSinkVolume(RawFromLevel(40000), RawFromLevel(20000)));
    PulseWaveVolume volume(PulseVolumeOptions{server.server()});  // the usual 1 s retry
    ASSERT_TRUE(volume.HasVolumeControl());
    EXPECT_TRUE(Near(volume.Read(), Wave(40000, 20000))) << std::hex << volume.Read();

    {
        // The server dies while a drag keeps writing.
        std::atomic<bool> dragging{true};
        std::thread drag([&] {
            for (std::uint32_t level = 0; dragging; level = (level + 997) % 0x10000) {
                volume.Write(Wave(level, level));
                std::this_thread::sleep_for(1ms);
            }
        });
        std::this_thread::sleep_for(50ms);
        server.Stop();
        EXPECT_TRUE(WaitUntil([&] { return !volume.HasVolumeControl() && volume.Read() == 0; }, 5s));
        dragging = false;
        drag.join();
    }
    volume.Write(Wave(30000, 30000));  // dropped, harmlessly
    EXPECT_EQ(volume.Read(), 0u);

    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(pactl.SetSinkVolume(RawFromLevel(50000), RawFromLevel(10000)));
    const auto back = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return Near(volume.Read(), Wave(50000, 10000)); }, 10s)) << std::hex << volume.Read();
    RecordProperty(
        "followed_again_after_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back).count()));

    volume.Write(Wave(1092, 1092));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto raw = pactl.SinkVolume();
            return raw && std::abs(raw->left - RawFromLevel(1092)) <= 1 &&
                   std::abs(raw->right - RawFromLevel(1092)) <= 1;
        },
        3s));
}

TEST(PulseWaveVolumeServerLife, FollowsTheDefaultSinkWhenItChanges)
{
    if (!ExportedServer()) GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to test against";
    test::PrivatePulse server;
    ASSERT_TRUE(server.Start());
    const Pactl pactl(server.server());
    ASSERT_TRUE(pactl.SetSinkVolume(RawFromLevel(60000), RawFromLevel(60000), "rorizu_null"));
    PulseWaveVolume volume(PulseVolumeOptions{server.server()});
    ASSERT_TRUE(Near(volume.Read(), Wave(60000, 60000))) << std::hex << volume.Read();

    const auto module = pactl.Do("load-module module-null-sink sink_name=rorizu_other");
    ASSERT_TRUE(module);
    ASSERT_TRUE(pactl.SetSinkVolume(RawFromLevel(20000), RawFromLevel(25000), "rorizu_other"));
    EXPECT_EQ(volume.Read(), Wave(60000, 60000)) << "a sink that is not the default moved the level";
    ASSERT_TRUE(pactl.Do("set-default-sink rorizu_other"));
    EXPECT_TRUE(WaitUntil([&] { return Near(volume.Read(), Wave(20000, 25000)); }, 3s)) << std::hex << volume.Read();

    // Writes go to the new default, and the old one is no longer followed.
    volume.Write(Wave(5000, 5000));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto raw = pactl.SinkVolume("rorizu_other");
            return raw && raw->left == RawFromLevel(5000);
        },
        3s));
    ASSERT_TRUE(pactl.SetSinkVolume(RawFromLevel(100), RawFromLevel(100), "rorizu_null"));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(volume.Read(), Wave(5000, 5000));

    // The default sink removed: the server falls back to the other one, and so do we.
    ASSERT_TRUE(pactl.Do("unload-module " + std::to_string(std::stoi(*module))));
    EXPECT_TRUE(WaitUntil([&] { return Near(volume.Read(), Wave(100, 100)); }, 3s)) << std::hex << volume.Read();
    EXPECT_TRUE(volume.HasVolumeControl());
}

TEST(PulseWaveVolumeServerLife, MonoSinkReadsTheSameOnBothChannels)
{
    if (!ExportedServer()) GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to test against";
    test::PrivatePulse server;
    ASSERT_TRUE(server.Start());
    const Pactl pactl(server.server());
    ASSERT_TRUE(pactl.Do("load-module module-null-sink sink_name=rorizu_mono channels=1 channel_map=mono"));
    ASSERT_TRUE(pactl.Do("set-default-sink rorizu_mono"));
    ASSERT_TRUE(pactl.Do("set-sink-volume rorizu_mono " + std::to_string(RawFromLevel(30000))));
    PulseWaveVolume volume(PulseVolumeOptions{server.server()});
    EXPECT_EQ(volume.Read(), Wave(30000, 30000));
    volume.Write(Wave(1092, 1092));
    PulseWaveVolume observer(PulseVolumeOptions{server.server()});
    EXPECT_TRUE(WaitUntil([&] { return observer.Read() == Wave(1092, 1092); }, 3s)) << std::hex << observer.Read();
}

}  // namespace
}  // namespace rorizu
