#pragma once
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "TestKit.h"

namespace rorizu::test {

// Runs a shell command with its output dropped; true when it exits with 0.
inline bool RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A PulseAudio server of the test's own in `dir`, started and stopped with the project's scripts,
// and killed the hard way as a crashing server dies. The player finds it through PULSE_SERVER,
// which the test sets before the player is made.
class PrivatePulse {
public:
    explicit PrivatePulse(std::filesystem::path dir) : dir_(std::move(dir)) {}
    // In a temporary folder of its own.
    PrivatePulse() : own_(std::in_place, "rorizu-pulse"), dir_(own_->path()) {}
    ~PrivatePulse() { Stop(); }
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    std::string server() const { return "unix:" + (dir_ / "runtime/pulse/native").string(); }

    bool Start()
    {
        // PulseAudio takes a killed server that nobody has reaped yet for a running one.
        if (killed_ > 0) {
            WaitUntil([this] { return !std::filesystem::exists("/proc/" + std::to_string(killed_)); },
                      std::chrono::seconds(10));
        }
        killed_ = 0;
        // The script prints the environment for a shell; the test sets PULSE_SERVER itself.
        started_ = RunQuietly(Quoted(ScriptsDir() / "pulse-up.sh") + " " + Quoted(dir_));
        return started_;
    }

    void Stop()
    {
        if (!started_) return;
        // A stopped server would not hear the request to end.
        Resume();
        RunQuietly(Quoted(ScriptsDir() / "pulse-down.sh") + " " + Quoted(dir_));
        started_ = false;
    }

    // SIGKILL, as a crash: no goodbye to the clients. Returns once the server no longer runs.
    bool Kill()
    {
        const pid_t pid = Pid();
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
        killed_ = pid;
        return WaitUntil([pid] { return !Running(pid); }, std::chrono::seconds(10));
    }

    // SIGSTOP, as a busy or swapped-out server looks: its socket still takes connections and
    // requests, and nothing answers them until Resume().
    bool Suspend()
    {
        const pid_t pid = Pid();
        suspended_ = pid > 0 && ::kill(pid, SIGSTOP) == 0;
        return suspended_;
    }

    void Resume()
    {
        if (suspended_) ::kill(Pid(), SIGCONT);
        suspended_ = false;
    }

    // A null sink of its own made the default, loaded with `norewinds=1`: what a stream writes is
    // never rewritten by what it writes after, so the monitor carries every sample played.
    bool UseSinkWithoutRewinds(const std::string& name) const
    {
        const std::string pactl = "PULSE_SERVER=" + Quoted(server()) + " pactl ";
        return RunQuietly(pactl + "load-module module-null-sink norewinds=1 sink_name=" + name) &&
               RunQuietly(pactl + "set-default-sink " + name);
    }

    // The default sink's volume through pactl ("50%").
    bool SetSinkVolume(const std::string& volume) const
    {
        return RunQuietly("PULSE_SERVER=" + Quoted(server()) + " pactl set-sink-volume @DEFAULT_SINK@ " + volume);
    }

private:
    pid_t Pid() const
    {
        std::ifstream pidFile(dir_ / "runtime/pulse/pid");
        pid_t pid = 0;
        return pidFile >> pid ? pid : 0;
    }

    static std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

    // Gone, or a zombie that nobody has reaped yet: either way its sockets are closed.
    static bool Running(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidText, name, state;
        if (!(stat >> pidText >> name >> state)) return false;
        return state != "Z" && state != "X";
    }

    std::optional<TempDir> own_;
    std::filesystem::path dir_;
    bool started_ = false;
    pid_t killed_ = 0;
    bool suspended_ = false;
};

// The server suspended for as long as the object lives: whatever a test's checks do, the server
// answers again in the test's own clean-up.
class SuspendedServer {
public:
    explicit SuspendedServer(PrivatePulse& pulse) : pulse_(pulse), suspended_(pulse.Suspend()) {}
    ~SuspendedServer() { pulse_.Resume(); }
    SuspendedServer(const SuspendedServer&) = delete;
    SuspendedServer& operator=(const SuspendedServer&) = delete;

    bool suspended() const { return suspended_; }

private:
    PrivatePulse& pulse_;
    bool suspended_;
};

}  // namespace rorizu::test
