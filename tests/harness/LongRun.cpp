// Many track changes on the real player (offscreen windows, GStreamer, PulseAudio), watching what
// a long session would show: resident memory that keeps growing, file descriptors that pile up,
// GStreamer objects never freed.
//   rorizu-longrun [CHANGES] [--leak-changes N] [--no-leak-trace]
// Nine changes in ten come from the To-end button, every tenth from a track playing to its end.
// Memory and descriptors are read after every change; the growth is measured from change 100 on
// (from a fifth of the run when it is shorter). Then a run of N changes (CHANGES unless told) is
// made again in a child process under GStreamer's leak tracer, whose report is read back.
// Exits 0 only when every bound holds.
#include <gst/gst.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "PumpUntil.h"
#include "TestFiles.h"
#include "app/PlayerApplication.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back (up to 256 MiB) to catch late uses, which would read as
// growth here. Without that quarantine the resident size means what it means in a plain build;
// LeakSanitizer, the descriptor count and the leak tracer still see everything.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=0";
}
#endif

namespace {

using rorizu::test::TempDir;

constexpr long kRssGrowthBoundKiB = 5 * 1024;
constexpr int kTracks = 4;
constexpr int kTrackMs = 200;
constexpr int kChangeBoundMs = 15000;

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

long OpenDescriptors()
{
    long n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

using rorizu::test::PumpUntil;

struct RunResult {
    bool completed = false;
    int errorsShown = 0;
    long baselineRss = 0, finalRss = 0, peakRss = 0;
    long baselineFds = 0, finalFds = 0;
    int baselineAt = 0;
};

RunResult RunChanges(int changes, bool verbose)
{
    RunResult result;
    TempDir dir;
    std::vector<std::string> tracks;
    for (int i = 0; i < kTracks; ++i)
        tracks.push_back(rorizu::test::WriteToneWav(dir, "t" + std::to_string(i) + ".wav", kTrackMs, 330 + 110 * i));

    QStringList errors;
    rorizu::ui::SetErrorBoxSinkForTests([&](const QString& text) { errors << text; });
    {
        rorizu::PlayerApplication player(rorizu::MakeLinuxPlatform());
        auto& device = *player.platform.device;
        auto playing = [&](int index) {
            return player.playlist.ItemIndex() == index && device.IsOpen() && device.FileName() == tracks[index] &&
                   device.Mode() == rorizu::MediaMode::Playing;
        };
        // Where the player stood when a change did not come.
        auto stuck = [&](const std::string& what) {
            std::cerr << "longrun: " << what << "; entry " << player.playlist.ItemIndex() << ", device "
                      << (device.IsOpen() ? "open" : "closed") << " on " << device.FileName() << ", mode "
                      << static_cast<int>(device.Mode()) << ", position " << device.Position() << " of "
                      << (device.IsOpen() ? device.Length() : 0) << ", store " << player.store.Position() << "/"
                      << player.store.Max() << "\n";
        };
        player.Form1->FormDropFiles(tracks);
        bool going = PumpUntil([&] { return playing(0); }, kChangeBoundMs);
        if (!going) stuck("the first track never played");

        result.baselineAt = std::max(1, std::min(100, changes / 5));
        QElapsedTimer clock;
        clock.start();
        for (int change = 1; going && change <= changes; ++change) {
            const int next = (player.playlist.ItemIndex() + 1) % kTracks;
            if (change % 10 != 0) player.Form1->BitBtn7->OnClick();
            if (!PumpUntil([&] { return playing(next); }, kChangeBoundMs)) {
                stuck("change " + std::to_string(change) + " did not reach entry " + std::to_string(next));
                going = false;
                break;
            }
            const long rss = ResidentKiB();
            result.peakRss = std::max(result.peakRss, rss);
            if (change == result.baselineAt) {
                result.baselineRss = rss;
                result.baselineFds = OpenDescriptors();
            }
            if (verbose && (change % 100 == 0 || change == changes)) {
                std::cout << "change " << change << ": rss " << rss << " KiB, fds " << OpenDescriptors() << ", errors "
                          << errors.size() << ", " << clock.elapsed() << " ms\n"
                          << std::flush;
            }
        }
        result.finalRss = ResidentKiB();
        result.finalFds = OpenDescriptors();
        result.completed = going;
    }
    rorizu::ui::SetErrorBoxSinkForTests(nullptr);
    result.errorsShown = static_cast<int>(errors.size());
    for (const auto& e : errors) std::cerr << "longrun: error box: " << e.toStdString() << "\n";
    return result;
}

// Runs this program again with the leak tracer on, and counts the objects it reports alive.
int LeakTrace(const char* self, int changes)
{
    TempDir dir;
    const std::string log = dir / "leaks.log";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("GST_TRACERS=", 0) && entry.rfind("GST_DEBUG=", 0) && entry.rfind("GST_DEBUG_FILE=", 0))
            env.push_back(entry);
    }
    env.push_back("GST_TRACERS=leaks(stack-traces-flags=none)");
    env.push_back("GST_DEBUG=GST_TRACER:7");
    env.push_back("GST_DEBUG_FILE=" + log);
    env.push_back("GST_DEBUG_NO_COLOR=1");
    const std::string count = std::to_string(changes);
    std::vector<char*> argv{const_cast<char*>(self), const_cast<char*>(count.c_str()),
                            const_cast<char*>("--leak-trace-child"), nullptr};
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        std::cerr << "longrun: cannot start the traced run\n";
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "longrun: the traced run failed (status " << status << ")\n";
        return -1;
    }
    std::ifstream in(log);
    std::string line;
    int alive = 0;
    while (std::getline(in, line)) {
        // Each object left alive is one "object-alive," record; the record's own format is logged
        // once too, with placeholders where the values go.
        if (line.find("object-alive,") == std::string::npos || line.find("(string)%s") != std::string::npos) continue;
        if (++alive <= 20) std::cerr << "longrun: leaked: " << line.substr(line.find("object-alive,")) << "\n";
    }
    return alive;
}

}  // namespace

int main(int argc, char** argv)
{
    int changes = 2000;
    int leakChanges = 0;
    bool leakTrace = true;
    bool child = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-leak-trace"))
            leakTrace = false;
        else if (!std::strcmp(argv[i], "--leak-trace-child"))
            child = true;
        else if (!std::strcmp(argv[i], "--leak-changes") && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            leakChanges = std::atoi(argv[++i]);
        else if (std::atoi(argv[i]) > 0)
            changes = std::atoi(argv[i]);
        else {
            std::cerr << "usage: rorizu-longrun [CHANGES] [--leak-changes N] [--no-leak-trace]\n";
            return 2;
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    rorizu::ConfigureApplication();

    const RunResult run = RunChanges(changes, !child);
    if (child) {
        // The leak tracer writes its report here, once every object of ours is gone.
        gst_deinit();
        return run.completed && run.errorsShown == 0 ? 0 : 1;
    }

    bool ok = run.completed && run.errorsShown == 0;
    const long growth = run.finalRss - run.baselineRss;
    std::cout << "changes: " << changes << (run.completed ? "" : " (not completed)") << "\n"
              << "errors shown: " << run.errorsShown << "\n"
              << "resident memory: " << run.baselineRss << " KiB after change " << run.baselineAt << ", "
              << run.finalRss << " KiB at the end (growth " << growth << " KiB, peak " << run.peakRss << " KiB)\n"
              << "open descriptors: " << run.baselineFds << " after change " << run.baselineAt << ", " << run.finalFds
              << " at the end\n";
    if (run.completed && growth >= kRssGrowthBoundKiB) {
        std::cout << "FAIL: resident memory grew by " << growth << " KiB\n";
        ok = false;
    }
    if (run.completed && run.finalFds > run.baselineFds) {
        std::cout << "FAIL: open descriptors grew\n";
        ok = false;
    }
    if (leakTrace && ok) {
        const int traced = leakChanges > 0 ? leakChanges : changes;
        const int alive = LeakTrace(argv[0], traced);
        std::cout << "GStreamer objects alive at exit (leak tracer, " << traced << " changes): " << alive << "\n";
        if (alive != 0) ok = false;
    }
    std::cout << (ok ? "PASS" : "FAIL") << "\n";
    return ok ? 0 : 1;
}
