#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "PrivatePulse.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// What playing costs the machine while nothing else happens: each wakeup of the streaming threads
// and of libpulse's answers a request of the sound server, which wakes for it too. With pulsesink's
// defaults (10 ms requests in a 200 ms buffer) the device's threads woke some 60 times a second
// here, against some 35 with the device's own output settings; the main thread's tick, not
// counted here, adds 25.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::FixturesDir;
using test::ScopedEnv;
using test::WaitUntil;

// Wakeups a second of all the device's threads together while a plain WAV plays: 33 to 48 were
// counted with the device's output asking for sound in 50 ms steps, 60 with the stack's defaults.
constexpr double kMostWakeupsPerSecond = 52;

struct ThreadCount {
    std::string name;
    long long sleeps = 0;
};

// Each thread's voluntary context switches so far (each is a sleep it woke from), by thread id;
// the calling thread left out.
std::map<long, ThreadCount> ThreadSleeps()
{
    const long self = static_cast<long>(syscall(SYS_gettid));
    std::map<long, ThreadCount> counts;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const long tid = std::stol(task.path().filename().string());
        if (tid == self) continue;
        ThreadCount count;
        std::ifstream(task.path() / "comm") >> count.name;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:")) count.sleeps = std::stoll(line.substr(24));
        }
        counts[tid] = count;
    }
    return counts;
}

TEST(StreamingWakeups, PlayingWakesTheProcessFewerTimesThanTheStacksDefaults)
{
    // A server of the test's own: a sink runs at the shortest latency any of its streams asks for,
    // so another test's stream on a shared server would set the pace of this one.
    test::PrivatePulse pulse;
    if (!pulse.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());

    GstMediaDevice device;
    device.SetFileName(FixturesDir() + "/thirty.wav");
    device.Open();
    device.Play();
    // An idle null sink takes up to 1.5 s to start a new stream; then it settles to its pace.
    ASSERT_TRUE(WaitUntil(
        [&] {
            device.Pump();
            return device.Position() > 500;
        },
        10s))
        << "the file does not play";
    std::this_thread::sleep_for(2s);

    const auto before = ThreadSleeps();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(4s);
    const auto after = ThreadSleeps();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    device.Pump();
    ASSERT_EQ(device.Mode(), MediaMode::Playing);

    // Only threads alive at both ends: one that came or went meanwhile is no part of the steady play.
    long long sleeps = 0;
    std::ostringstream threads;
    for (const auto& [tid, now] : after) {
        const auto then = before.find(tid);
        if (then == before.end()) continue;
        const long long woke = now.sleeps - then->second.sleeps;
        sleeps += woke;
        if (woke > 0) threads << " " << now.name << " " << woke / seconds << "/s;";
    }
    EXPECT_LE(sleeps / seconds, kMostWakeupsPerSecond) << "threads:" << threads.str();
    std::cout << "wakeups a second while playing: " << sleeps / seconds << " (" << threads.str() << " )\n";
    device.Close();
}

}  // namespace
}  // namespace rorizu
