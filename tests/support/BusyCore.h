#pragma once
#include <sched.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace rorizu::test {

// The whole process on one core, shared with a thread that never sleeps: a machine whose other
// work keeps every core busy, where the streaming threads and the pipeline's thread are each
// stopped at any point for a while. The races of a quick change show there within seconds.
class BusyCore {
public:
    BusyCore()
    {
        CPU_ZERO(&before_);
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        // Every thread made from here on inherits the one core; the ones already running are moved.
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            sched_setaffinity(std::stoi(task.path().filename().string()), sizeof one, &one);
        }
        spinner_ = std::thread([this] {
            while (!stop_) {}
        });
    }
    ~BusyCore()
    {
        stop_ = true;
        spinner_.join();
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            sched_setaffinity(std::stoi(task.path().filename().string()), sizeof before_, &before_);
        }
    }

private:
    cpu_set_t before_;
    std::atomic<bool> stop_{false};
    std::thread spinner_;
};

}  // namespace rorizu::test
