#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "FakeMediaDevice.h"
#include "FakeViews.h"
#include "app/PlayerApplication.h"
#include "ui/Unit1.h"

// A playlist of 100 000 entries through the main window's own handlers (the load and save buttons,
// with the dialogs answered): the load replaces the store, which the real list view follows, and the
// events are processed until the list has been laid out and painted; the save writes the file.

namespace {

constexpr int kEntries = 100'000;

std::filesystem::path WorkDir()
{
    static const std::filesystem::path dir = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "rorizu-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        return std::filesystem::path(templ);
    }();
    return dir;
}

// Paths as a music collection has them: folders per artist and album, names of ordinary length.
std::string WriteBigPlaylist()
{
    const auto file = WorkDir() / "big.pls";
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kEntries; ++i) {
        out << "/home/user/Music/Artist " << i / 1000 << "/Album " << i / 10 % 100 << "/" << i % 10 + 1
            << " - Track number " << i << ".mp3\r\n";
    }
    return file.string();
}

struct Window {
    Window()
    {
        rorizu::PlatformParts parts;
        parts.device = std::make_unique<rorizu::test::FakeMediaDevice>();
        parts.volume = std::make_unique<rorizu::test::FakeWaveVolume>();
        parts.cd = std::make_unique<rorizu::test::FakeCdSender>();
        app = std::make_unique<rorizu::PlayerApplication>(std::move(parts));
        app->Form1->show();
        QApplication::processEvents();
    }
    std::unique_ptr<rorizu::PlayerApplication> app;
};

void BM_LoadAndShow(benchmark::State& state)
{
    const std::string file = WriteBigPlaylist();
    Window w;
    w.app->Form1->dialogs.OpenDialog2 = [&] { return std::optional<std::string>(file); };
    for (auto _ : state) {
        w.app->Form1->BitBtn18Click();
        QApplication::processEvents();
        state.PauseTiming();
        if (w.app->playlist.Count() != kEntries) state.SkipWithError("the playlist did not load");
        // The next load starts from an empty list, as a user's first load does.
        w.app->playlist.Clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_Save(benchmark::State& state)
{
    const std::string file = WriteBigPlaylist();
    Window w;
    w.app->Form1->dialogs.OpenDialog2 = [&] { return std::optional<std::string>(file); };
    w.app->Form1->BitBtn18Click();
    QApplication::processEvents();
    const std::string target = (WorkDir() / "saved.pls").string();
    w.app->Form1->dialogs.SaveDialog1 = [&] { return std::optional<std::string>(target); };
    for (auto _ : state) w.app->Form1->BitBtn19Click();
    if (std::filesystem::file_size(target) != std::filesystem::file_size(file)) state.SkipWithError("the save differs");
}

BENCHMARK(BM_LoadAndShow)->Name("Playlist100k/load-and-show")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Name("Playlist100k/save")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int status = rorizu::bench::RunWithQtApplication(argc, argv);
    std::filesystem::remove_all(WorkDir());
    return status;
}
