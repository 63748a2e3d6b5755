#pragma once
#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../ui/WindowFixture.h"

namespace rorizu::test {

// Generous bounds for the shared 2-core machine; a hang runs into them instead of the test's own
// time limit.
constexpr int kBoundMs = 30000;

inline MediaDevice& Device(WindowFixture& w)
{
    return *w.app->platform.device;
}

inline std::string Joined(const QStringList& errors)
{
    return errors.join(QStringLiteral(" | ")).toStdString();
}

// Lets the player run for a while, ticks and all.
inline void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// The Open-file button, as if the dialog had returned `path`.
inline void OpenFile(WindowFixture& w, const std::string& path)
{
    w.form1().dialogs.OpenDialog1 = [path] { return std::optional<std::string>(path); };
    w.form1().BitBtn12Click();
}

// The playlist's Load button, as if the dialog had returned `path`.
inline void LoadPlaylist(WindowFixture& w, const std::string& path)
{
    w.form1().dialogs.OpenDialog2 = [path] { return std::optional<std::string>(path); };
    w.form1().BitBtn18Click();
}

// What a failed command must leave alone: every path and the current entry.
struct PlaylistSnapshot {
    std::vector<std::string> paths;
    int current = -1;
    friend bool operator==(const PlaylistSnapshot&, const PlaylistSnapshot&) = default;
};

inline PlaylistSnapshot Snapshot(WindowFixture& w)
{
    return {w.app->playlist.Paths(), w.app->playlist.ItemIndex()};
}

// True once `path` is the device's open file and it plays.
inline bool IsPlaying(WindowFixture& w, const std::string& path)
{
    auto& device = Device(w);
    return device.IsOpen() && device.FileName() == path && device.Mode() == MediaMode::Playing;
}

// Counts the ticks that really ran, to show the window stayed alive.
class TickCounter {
public:
    explicit TickCounter(WindowFixture& w)
    {
        auto tick = w.form1().Timer1->OnTimer;
        w.form1().Timer1->OnTimer = [count = count_, tick] {
            ++*count;
            tick();
        };
    }
    int ticks() const { return *count_; }

private:
    std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

}  // namespace rorizu::test
