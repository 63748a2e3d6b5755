#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace rorizu::test {

// How long a thread of a process has waited to run, in all, by the kernel's count (the second field
// of its schedstat): the time a machine busy with other work held it off a core while it could have
// run. 0 when it cannot be read.
inline std::chrono::nanoseconds RunQueueDelay(pid_t process, pid_t thread)
{
    std::ifstream in("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/schedstat");
    long long onCpu = 0;
    long long waiting = 0;
    if (!(in >> onCpu >> waiting)) return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(waiting);
}

// The main threads a wait goes through, and how long they have waited to run, summed: a wait less
// what this grew by meanwhile is what the processes took, not what the machine kept them from.
class HeldOff {
public:
    explicit HeldOff(std::vector<pid_t> processes) : processes_(std::move(processes)) {}
    std::chrono::nanoseconds Total() const
    {
        std::chrono::nanoseconds total{0};
        for (pid_t process : processes_) total += RunQueueDelay(process, process);
        return total;
    }

private:
    std::vector<pid_t> processes_;
};

// The session bus daemon's process, when the bus is one the test set-up started (its pid beside its
// socket); 0 otherwise.
inline pid_t SessionBusDaemon()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) return 0;
    std::string a = address;
    const std::string prefix = "unix:path=";
    if (a.rfind(prefix, 0) != 0) return 0;
    a = a.substr(prefix.size(), a.find(',') == std::string::npos ? std::string::npos : a.find(',') - prefix.size());
    const std::size_t slash = a.rfind('/');
    if (slash == std::string::npos) return 0;
    std::ifstream in(a.substr(0, slash) + "/pid");
    pid_t pid = 0;
    return in >> pid ? pid : 0;
}

}  // namespace rorizu::test
