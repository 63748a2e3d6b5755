#include "platform/StallClock.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace rorizu {
namespace {

using namespace std::chrono_literals;

// Processes that never sleep, on the one core the test runs on: the machine's other work, which
// takes the core from the thread being waited on for most of each second.
class BusyProcessesOnMyCore {
public:
    explicit BusyProcessesOnMyCore(int count)
    {
        cpu_set_t all;
        CPU_ZERO(&all);
        sched_getaffinity(0, sizeof all, &all);
        CPU_ZERO(&one_);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one_);
                break;
            }
        }
        before_ = all;
        sched_setaffinity(0, sizeof one_, &one_);
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (;;) {}
            }
            pids_.push_back(pid);
        }
    }
    ~BusyProcessesOnMyCore()
    {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        sched_setaffinity(0, sizeof before_, &before_);
    }

private:
    cpu_set_t before_;
    cpu_set_t one_;
    std::vector<pid_t> pids_;
};

// A thread the caller waits on: it works without a pause, or it waits for good, as a read from a
// file system that never answers does.
class Other {
public:
    explicit Other(bool works)
        : thread_([this, works] {
              if (works) {
                  while (!stop_) {}
              } else {
                  std::unique_lock lock(mutex_);
                  stopped_.wait(lock, [this] { return stop_.load(); });
              }
          })
    {}
    ~Other()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::thread thread_;
};

TEST(StallClock, TellsAThreadThatWaitsForGoodFromOneOnABusyMachine)
{
    struct Case {
        const char* what;
        bool works;
        int busyProcesses;
        bool still;
    };
    const Case cases[] = {
        {"working on a quiet machine", true, 0, false},
        {"working on a core shared with four processes that never sleep", true, 4, false},
        {"waiting for good", false, 0, true},
        {"waiting for good on a busy core", false, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<BusyProcessesOnMyCore> busy;
        if (c.busyProcesses > 0) busy.emplace(c.busyProcesses);
        Other other(c.works);
        // The waiting thread asks as the device's wait does, every 10 ms, for 2 s: a working thread
        // that gets a fifth of a core uses 100 ms of it in each half-second window.
        StallClock clock(500ms, 10ms);
        std::chrono::steady_clock::duration longest{};
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < end) {
            longest = std::max(longest, clock.StillFor());
            std::this_thread::sleep_for(10ms);
        }
        if (c.still) {
            EXPECT_GE(longest, 1500ms);
        } else {
            // At most the first window and the one in progress.
            EXPECT_LT(longest, 1500ms);
        }
    }
}

}  // namespace
}  // namespace rorizu
