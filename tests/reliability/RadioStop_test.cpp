#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <iostream>

#include "../ui/WindowDriving.h"
#include "Driving.h"
#include "RadioServers.h"
#include "RunQueue.h"
#include "Watchdog.h"

// A station's open in the real window, left by the user before it is done: a Stop, a pause, the
// pause key, a double-click on another entry. Each takes effect at once, even while the server has
// taken the connection and says nothing (which would fail the open only after seconds): the
// connection is let go, the window shows what the user asked for, no box about the open given up
// comes after it, and the next play connects anew.

namespace rorizu {
namespace {

using namespace std::chrono_literals;
using test::LoopbackSocket;
using test::PumpUntil;
using test::RadioServers;
using test::Watchdog;
using test::WindowFixture;

constexpr int kBoundMs = 40000;
const QString kBuffering = QString::fromUtf8("Буферизация");

void Click(QWidget* button)
{
    test::Press(button, Qt::LeftButton, button->rect().center());
    test::Release(button, Qt::LeftButton, button->rect().center());
}

QPoint RowCentre(ui::TForm1& f1, int row)
{
    return f1.ListBox1->visualRect(f1.ListBox1->model()->index(row, 0)).center();
}

// The user's window thread, by the kernel's count of the time it waited for a core: a wait less
// what this grew by meanwhile is the player's, not the machine's.
std::chrono::nanoseconds HeldOffSoFar()
{
    return test::RunQueueDelay(::getpid(), ::gettid());
}

// What the user's input did once it has taken effect.
struct Effect {
    std::chrono::milliseconds took{-1};
    bool errorsBefore = false;
};

// Runs `open`, and `leave` as soon as the window's thread is free after it: from inside the open's
// wait where the open holds it, else right after. Waits until `done` holds, and gives how long that
// took from the user's input, less the time the machine kept the thread off a core.
Effect LeaveTheOpen(WindowFixture& w, const std::function<void()>& open, const std::function<void()>& leave,
                    const std::function<bool()>& done)
{
    Effect effect;
    bool left = false;
    std::chrono::steady_clock::time_point at;
    std::chrono::nanoseconds heldOffAt{0};
    QTimer::singleShot(0, &w.form1(), [&] {
        effect.errorsBefore = !w.errors.isEmpty();
        at = std::chrono::steady_clock::now();
        heldOffAt = HeldOffSoFar();
        leave();
        left = true;
    });
    open();
    if (PumpUntil([&] { return left && done(); }, kBoundMs)) {
        effect.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at -
                                                                            (HeldOffSoFar() - heldOffAt));
    }
    return effect;
}

TEST(RadioStop, LeavingAStationsOpenTakesEffectAtOnceAndNoBoxFollows)
{
    RadioServers servers;
    WindowFixture w(true);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    auto& device = test::Device(w);
    // The first pipeline and the network source are made first: loading their plug-ins is no wait
    // on the network.
    test::DropText(f1, servers.Mp3Stream());
    ASSERT_TRUE(PumpUntil([&] { return test::IsPlaying(w, servers.Mp3Stream()); }, kBoundMs)) << test::Joined(w.errors);
    Click(f1.BitBtn2);
    ASSERT_TRUE(PumpUntil([&] { return device.Mode() == MediaMode::Stopped; }, kBoundMs));

    const auto showsLeft = [&](const std::string& address, MediaMode mode) {
        return [&, address, mode] {
            // Left, the open no longer shows its buffer filling; another opened in its place may.
            return device.FileName() == address && device.Mode() == mode &&
                   (mode == MediaMode::Playing || !f1.windowTitle().startsWith(kBuffering));
        };
    };
    struct Case {
        const char* name;
        std::function<void()> leave;
        MediaMode mode;
        bool toTheStation;  // the entry double-clicked, the real station, plays
    };
    const Case cases[] = {
        {"the Stop button", [&] { Click(f1.BitBtn2); }, MediaMode::Stopped, false},
        {"the Pause button", [&] { Click(f1.BitBtn3); }, MediaMode::Paused, false},
        {"the pause key", [&] { QTest::keyClick(f1.windowHandle(), 'p'); }, MediaMode::Paused, false},
        {"a double-click on the station listed first",
         [&] { test::DoubleClick(f1.ListBox1->viewport(), Qt::LeftButton, RowCentre(f1, 0)); }, MediaMode::Playing,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackSocket silent(true);
        w.errors.clear();
        Watchdog watchdog;
        const std::string shown = c.toTheStation ? servers.Mp3Stream() : silent.Address();
        const Effect effect = LeaveTheOpen(
            w, [&] { test::DropText(f1, silent.Address()); }, c.leave, showsLeft(shown, c.mode));
        EXPECT_FALSE(effect.errorsBefore) << "the open was over before the user left it";
        std::cout << "    " << c.name << ": taken in " << effect.took.count() << " ms\n";
        EXPECT_GE(effect.took.count(), 0) << "never taken: " << f1.windowTitle().toStdString() << ", "
                                          << device.FileName() << ", " << test::Joined(w.errors);
        EXPECT_LT(effect.took, Watchdog::kAnswerBound);
        EXPECT_TRUE(PumpUntil([&] { return silent.Connections().closed == silent.Connections().opened; }, kBoundMs))
            << "the connection let go: " << silent.Connections().closed << " of " << silent.Connections().opened;
        // Past the time the server's silence would have failed the open in.
        test::Pump(7000);
        watchdog.Stop();
        EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
        EXPECT_TRUE(w.errors.isEmpty()) << test::Joined(w.errors);
        EXPECT_TRUE(showsLeft(shown, c.mode)()) << f1.windowTitle().toStdString();
        if (c.toTheStation) {
            EXPECT_TRUE(PumpUntil([&] { return device.Position() > 500; }, kBoundMs)) << "the station sounds";
        }
    }

    // The real station's own open, stopped before it is done: the next Play connects anew and it
    // sounds.
    w.errors.clear();
    const Effect effect = LeaveTheOpen(
        w, [&] { test::DoubleClick(f1.ListBox1->viewport(), Qt::LeftButton, RowCentre(f1, 0)); },
        [&] { Click(f1.BitBtn2); }, showsLeft(servers.Mp3Stream(), MediaMode::Stopped));
    std::cout << "    the Stop button during the station's open: taken in " << effect.took.count() << " ms\n";
    EXPECT_GE(effect.took.count(), 0);
    EXPECT_LT(effect.took, Watchdog::kAnswerBound);
    test::Pump(1000);
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    Click(f1.BitBtn1);
    EXPECT_TRUE(PumpUntil([&] { return test::IsPlaying(w, servers.Mp3Stream()) && device.Position() > 500; }, kBoundMs))
        << "it sounds: " << device.Position() << " " << test::Joined(w.errors);
    EXPECT_TRUE(w.errors.isEmpty()) << test::Joined(w.errors);
}

// A station's failure comes after its open, in the tick, as its break: the list goes past stations
// that all fail once round, each told once, and then stops (it would connect to them for ever).
TEST(RadioStop, StationsThatAllFailAreGonePastOnceRoundThenTheListStops)
{
    const LoopbackSocket first(false);
    const LoopbackSocket second(false);
    WindowFixture w(true);
    ASSERT_TRUE(test::ShowActive(w.form1()));
    test::DropText(w.form1(), first.Address() + "\n" + second.Address("/other.mp3"));
    ASSERT_EQ(w.app->playlist.Count(), 2);
    ASSERT_TRUE(PumpUntil([&] { return w.errors.size() >= 2; }, kBoundMs)) << test::Joined(w.errors);
    test::Pump(3000);
    ASSERT_EQ(w.errors.size(), 2) << test::Joined(w.errors);
    EXPECT_TRUE(w.errors[0].contains(QString::fromStdString(first.Address()))) << test::Joined(w.errors);
    EXPECT_TRUE(w.errors[1].contains(QString::fromStdString(second.Address("/other.mp3")))) << test::Joined(w.errors);
    EXPECT_NE(test::Device(w).Mode(), MediaMode::Playing);
}

}  // namespace
}  // namespace rorizu
