#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "TestKit.h"
#include "platform/TrackEndAlarm.h"

// The alarm is set or cleared by every tick (25 a second while a track plays): for a file that is
// no sheet's track it is cleared each time. Its thread must sleep through what changes nothing for
// it, or the player wakes a second thread on every tick; and it must still ring at the moment it
// was last given, no earlier, no later, however often that moment moves.

namespace rorizu {
namespace {

using namespace std::chrono_literals;
using Clock = TrackEndAlarm::Clock;

std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

// How many times the thread has gone to sleep and been woken (the kernel's count).
long Wakeups(const std::string& tid)
{
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

struct Alarm {
    CrossThreadCallback news;
    std::atomic<int> rung{0};
    std::atomic<Clock::rep> rungAt{0};
    std::optional<TrackEndAlarm> alarm;
    std::string tid;

    Alarm()
    {
        news.Set([this] {
            rungAt = Clock::now().time_since_epoch().count();
            ++rung;
        });
        const std::set<std::string> before = ThreadIds();
        alarm.emplace(news);
        for (const std::string& id : ThreadIds()) {
            if (!before.contains(id)) tid = id;
        }
    }
    ~Alarm()
    {
        alarm.reset();
        news.Set(nullptr);
    }
};

// What each tick does to the alarm, 200 times over, against how often its thread may wake: a
// change that leaves it waiting as it was (a clear with nothing due, a moment moved later, or one
// moved to where it already is) wakes it not at all; the thread waking at a moment that moved
// later is one wakeup per real moment, not per tick.
TEST(TrackEndAlarm, WhatEveryTickSetsWakesItsThreadOnlyWhenTheMomentComesSooner)
{
    struct Case {
        const char* what;
        bool setFirst;  // a moment far ahead set before the ticks
        int laterMs;    // each tick moves it later by this much; 0: each tick clears it
    };
    const Case cases[] = {
        {"cleared on every tick, nothing due", false, 0},
        {"cleared on every tick, after a moment was due", true, 0},
        {"moved 1 ms later on every tick", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Alarm a;
        ASSERT_FALSE(a.tid.empty()) << "the alarm's thread was not found";
        const Clock::time_point far = Clock::now() + 1h;
        if (c.setFirst) a.alarm->Set(far);
        std::this_thread::sleep_for(50ms);  // the thread is asleep, waiting
        const long before = Wakeups(a.tid);
        for (int tick = 1; tick <= 200; ++tick) {
            if (c.laterMs == 0) {
                a.alarm->Clear();
            } else {
                a.alarm->Set(far + std::chrono::milliseconds(tick * c.laterMs));
            }
            std::this_thread::sleep_for(1ms);
        }
        const long woken = Wakeups(a.tid) - before;
        // A spurious wakeup or two is the kernel's; one per tick is ours.
        EXPECT_LE(woken, 5) << "the alarm's thread woke " << woken << " times for 200 ticks";
        EXPECT_EQ(a.rung, 0);
    }
}

TEST(TrackEndAlarm, RingsOnceAtTheLastMomentGivenWhetherItCameSoonerOrLater)
{
    struct Case {
        const char* what;
        std::chrono::milliseconds first, last;
    };
    const Case cases[] = {
        {"moved sooner", 10s, 300ms},
        {"moved later", 100ms, 400ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Alarm a;
        const Clock::time_point start = Clock::now();
        a.alarm->Set(start + c.first);
        std::this_thread::sleep_for(20ms);
        const Clock::time_point due = start + c.last;
        a.alarm->Set(due);
        ASSERT_TRUE(test::WaitUntil([&] { return a.rung > 0; }, 30s)) << "the alarm never rang";
        EXPECT_GE(a.rungAt.load(), due.time_since_epoch().count()) << "rang before its moment";
        std::this_thread::sleep_for(c.first > c.last ? 50ms : c.last - c.first + 200ms);
        EXPECT_EQ(a.rung, 1) << "rang again at a moment given before";
    }
}

TEST(TrackEndAlarm, ClearedItDoesNotRingAtTheMomentItHad)
{
    Alarm a;
    a.alarm->Set(Clock::now() + 200ms);
    a.alarm->Clear();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(a.rung, 0);
}

}  // namespace
}  // namespace rorizu
