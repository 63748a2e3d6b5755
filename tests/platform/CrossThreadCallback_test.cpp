#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "TestKit.h"
#include "platform/CrossThreadCallback.h"

// The device's end-of-track news and the volume's change news are told from the platform's own
// threads; the windows set and clear them from theirs.

namespace rorizu {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

TEST(CrossThreadCallback, ACallbackMayCallBackInAndReplaceItself)
{
    CrossThreadCallback news;
    std::atomic<int> firstCalls{0}, laterCalls{0};
    news.Set([&] {
        ++firstCalls;
        news.Set([&] { ++laterCalls; });
        news.Call();  // told again from inside: the replacement answers
    });
    // On a thread of its own, as a streaming thread tells it; a deadlock would leave it hanging.
    auto told = std::async(std::launch::async, [&] { news.Call(); });
    ASSERT_EQ(told.wait_for(5s), std::future_status::ready) << "calling back in from the callback deadlocked";
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(laterCalls, 1);
}

// Clearing the callback is what a window does before it goes: once that returns, the callback
// must not be running any more, or it would run on a window that is gone.
TEST(CrossThreadCallback, ClearingWaitsForACallThatIsRunningElsewhere)
{
    CrossThreadCallback news;
    std::atomic<bool> inside{false}, release{false}, finished{false};
    news.Set([&] {
        inside = true;
        while (!release) std::this_thread::sleep_for(1ms);
        finished = true;
    });
    std::thread teller([&] { news.Call(); });
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }, 5s));

    std::atomic<bool> cleared{false};
    std::thread clearer([&] {
        news.Set({});
        cleared = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(cleared) << "Set() returned while the old callback was still running";
    release = true;
    clearer.join();
    teller.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(cleared);

    finished = false;
    news.Call();
    EXPECT_FALSE(finished) << "a cleared callback was called";
}

}  // namespace
}  // namespace rorizu
