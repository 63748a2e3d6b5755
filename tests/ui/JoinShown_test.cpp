#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowDriving.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// What the main window shows of the playing entry once a tick is done.
struct Shown {
    int row;
    std::string position, length, title, caption;
    int thumb;
};

Shown ShownBy(ui::TForm1& f1)
{
    return {f1.ListBox1->currentIndex().row(), f1.Label2->text().toStdString(), f1.Label3->text().toStdString(),
            f1.Label5->text().toStdString(),   f1.windowTitle().toStdString(),  f1.Image4->x()};
}

// The gapless join, read after every tick: the tick that moves the selection to the next entry
// shows all of that entry at once (its time code from the start, its length, its title and
// caption, the thumb at the left end), not the old track's end beside the new selection for a
// tick (40 ms at the playing pace, seen on screen as the join shown in two steps).
TEST(JoinShown, TheTickThatMovesTheSelectionShowsTheWholeNextEntry)
{
    WindowFixture w;
    auto& f1 = w.form1();
    test::ShowActive(f1);
    test::OpenThroughDialog(w, "/m/first.wav", test::FakeMediaDevice::Medium{2000});
    test::OpenThroughDialog(w, "/m/second.wav", test::FakeMediaDevice::Medium{3000});
    ASSERT_TRUE(test::PumpUntil([&] { return w.device->QueuedNext() == "/m/first.wav"; }));
    const int thumbAtStart = f1.Image4->x();
    ASSERT_EQ(f1.ListBox1->currentIndex().row(), 1);

    std::vector<Shown> ticks;
    auto& controller = *w.app->controller;
    controller.OnTicked = [&, before = controller.OnTicked] {
        if (before) before();
        ticks.push_back(ShownBy(f1));
    };
    w.device->Advance(2960);
    ASSERT_TRUE(test::PumpUntil([&] { return !ticks.empty() && ticks.back().position.rfind("00:00:02:9", 0) == 0; }));
    w.device->Advance(40);  // to the end: the device goes on into the first entry, at its start
    ASSERT_TRUE(test::PumpUntil([&] { return !ticks.empty() && ticks.back().row == 0; }));
    controller.OnTicked = nullptr;

    const Shown& join = ticks.back();
    EXPECT_EQ(join.position.rfind("00:00:00:", 0), 0u) << "the time code still showed " << join.position;
    EXPECT_EQ(join.length, "00:00:02:0-1");
    EXPECT_EQ(join.title, "first.wav - Rorizu Player");
    EXPECT_EQ(join.caption, "first.wav");
    EXPECT_EQ(join.thumb, thumbAtStart);
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join("\n").toStdString();
}

}  // namespace
}  // namespace rorizu
