#include <gtest/gtest.h>

#include <QCursor>
#include <QMenu>

#include "WindowDriving.h"
#include "ui/TickPacer.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// The playlist A B C D E (a.wav to e.wav, 3 s each), "e.wav" playing; the window shown and active.
struct FiveEntries : WindowFixture {
    FiveEntries()
    {
        test::ShowActive(form1());
        for (const char* name : {"/m/a.wav", "/m/b.wav", "/m/c.wav", "/m/d.wav", "/m/e.wav"})
            test::OpenThroughDialog(*this, name);
    }
    static char Letter(const std::string& path) { return static_cast<char>(path[3] - 'a' + 'A'); }
    static std::string PathOf(char letter) { return std::string("/m/") + char(letter - 'A' + 'a') + ".wav"; }
    // The entries in list order, as letters.
    std::string Order() const
    {
        std::string order;
        for (const std::string& path : app->playlist.Paths()) order += Letter(path);
        return order;
    }
    // The current entry as a letter, '-' for none.
    char Chosen() const
    {
        const int i = app->playlist.ItemIndex();
        return i < 0 ? '-' : Letter(app->playlist.Path(i));
    }
    // The entry the list shows selected, '-' for none, '?' for more than one.
    char Shown()
    {
        const auto rows = form1().ListBox1->selectionModel()->selectedRows();
        if (rows.isEmpty()) return '-';
        if (rows.size() > 1) return '?';
        return Letter(app->playlist.Path(rows.first().row()));
    }
    void Choose(char letter)
    {
        const std::string order = Order();
        app->playlist.SetItemIndex(letter == '-' ? -1 : static_cast<int>(order.find(letter)));
    }
    // A point on the list's viewport: `y` pixels into the row of `letter` ('_' is the empty space
    // below the last row), at the middle of the row's width.
    QPoint OnRow(char letter, int y)
    {
        auto* list = form1().ListBox1;
        if (letter == '_') {
            const QRect last = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
            return {last.center().x(), last.bottom() + 1 + y};
        }
        const QRect row = list->visualRect(list->model()->index(static_cast<int>(Order().find(letter)), 0));
        return {row.center().x(), row.top() + y};
    }
};

// One gesture on the list and the state it must leave.
struct Gesture {
    const char* name;
    char chosenBefore;  // the current entry before the gesture
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    char pressed;  // the row pressed ('_': below the last row)
    int yInRow;    // where in that row (rows are 13 pixels high)
    QPoint to;     // the release, from the press; the pointer gets there in small moves
    bool twice;    // a double-click (the pointer does not move then)
    // What it leaves:
    const char* order;
    char chosen;   // the current entry, which the list also shows selected
    char playing;  // the track loaded and playing
    bool menu;     // the context menu is open
};

constexpr Qt::KeyboardModifiers kNone{};

TEST(ListGestures, EachGestureLeavesTheListTheChoiceAndTheDeviceAsTheRulesSay)
{
    const Gesture gestures[] = {
        // A plain click picks the entry and moves nothing.
        {"left click", 'B', Qt::LeftButton, kNone, 'C', 6, {0, 0}, false, "ABCDE", 'C', 'E', false},
        // A double-click plays the entry and moves nothing, wherever in the row it lands.
        {"left double-click", 'B', Qt::LeftButton, kNone, 'C', 6, {0, 0}, true, "ABCDE", 'C', 'C', false},
        {"left double-click low in the first row",
         'B',
         Qt::LeftButton,
         kNone,
         'A',
         10,
         {0, 0},
         true,
         "ABCDE",
         'A',
         'A',
         false},
        {"left double-click on the last row",
         'B',
         Qt::LeftButton,
         kNone,
         'E',
         11,
         {0, 0},
         true,
         "ABCDE",
         'E',
         'E',
         false},
        // Drags move the pressed entry by whole rows of 15 pixels, and it stays the chosen one.
        {"left drag 20 down", 'A', Qt::LeftButton, kNone, 'B', 6, {0, 20}, false, "ACBDE", 'B', 'E', false},
        {"left drag 20 up", 'A', Qt::LeftButton, kNone, 'B', 6, {0, -20}, false, "BACDE", 'B', 'E', false},
        {"left drag 100 down", 'A', Qt::LeftButton, kNone, 'B', 6, {0, 100}, false, "ACDEB", 'B', 'E', false},
        {"left drag 37 down from D", 'A', Qt::LeftButton, kNone, 'D', 6, {0, 37}, false, "ABCED", 'D', 'E', false},
        {"left drag 5 down moves nothing", 'A', Qt::LeftButton, kNone, 'B', 6, {0, 5}, false, "ABCDE", 'B', 'E', false},
        {"left drag sideways moves nothing",
         'A',
         Qt::LeftButton,
         kNone,
         'B',
         6,
         {80, 3},
         false,
         "ABCDE",
         'B',
         'E',
         false},
        // Every button starts and ends a gesture alike; only the primary one picks an entry, and
        // the right one opens the menu when it is let go.
        {"middle drag 20 down", 'B', Qt::MiddleButton, kNone, 'B', 6, {0, 20}, false, "ACBDE", 'B', 'E', false},
        {"middle drag 20 up", 'C', Qt::MiddleButton, kNone, 'D', 6, {0, -20}, false, "ACBDE", 'C', 'E', false},
        {"right drag 20 down", 'B', Qt::RightButton, kNone, 'B', 6, {0, 20}, false, "ACBDE", 'B', 'E', true},
        {"right drag 35 up", 'D', Qt::RightButton, kNone, 'D', 6, {0, -35}, false, "ADBCE", 'D', 'E', true},
        {"right click", 'B', Qt::RightButton, kNone, 'D', 6, {0, 0}, false, "ABCDE", 'B', 'E', true},
        // Modifiers change nothing: the chosen entry stays chosen.
        {"ctrl click on the chosen entry",
         'B',
         Qt::LeftButton,
         Qt::ControlModifier,
         'B',
         6,
         {0, 0},
         false,
         "ABCDE",
         'B',
         'E',
         false},
        {"ctrl click on another entry",
         'B',
         Qt::LeftButton,
         Qt::ControlModifier,
         'C',
         6,
         {0, 0},
         false,
         "ABCDE",
         'C',
         'E',
         false},
        {"ctrl drag the chosen entry 20 down",
         'B',
         Qt::LeftButton,
         Qt::ControlModifier,
         'B',
         6,
         {0, 20},
         false,
         "ACBDE",
         'B',
         'E',
         false},
        {"shift click", 'B', Qt::LeftButton, Qt::ShiftModifier, 'D', 6, {0, 0}, false, "ABCDE", 'D', 'E', false},
        {"ctrl double-click on the chosen entry",
         'C',
         Qt::LeftButton,
         Qt::ControlModifier,
         'C',
         6,
         {0, 0},
         true,
         "ABCDE",
         'C',
         'C',
         false},
        {"click below the last row", 'B', Qt::LeftButton, kNone, '_', 20, {0, 0}, false, "ABCDE", 'B', 'E', false},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        FiveEntries w;
        auto& f1 = w.form1();
        QWidget* viewport = f1.ListBox1->viewport();
        w.Choose(g.chosenBefore);
        ASSERT_EQ(w.Shown(), g.chosenBefore);

        const QPoint at = w.OnRow(g.pressed, g.yInRow);
        if (g.twice) {
            test::DoubleClick(viewport, g.button, at, g.modifiers);
        } else {
            test::Press(viewport, g.button, at, g.modifiers);
            // Small steps, so the pointer passes over every row between press and release.
            const int steps = std::max(std::abs(g.to.x()), std::abs(g.to.y())) / 4;
            for (int i = 1; i <= steps; ++i) test::MoveTo(viewport, at + g.to * i / steps);
            test::Release(viewport, g.button, at + g.to, g.modifiers);
        }
        QApplication::processEvents();

        EXPECT_EQ(w.Order(), g.order);
        EXPECT_EQ(w.Chosen(), g.chosen);
        EXPECT_EQ(w.Shown(), g.chosen) << "the list shows the chosen entry, and only it";
        EXPECT_EQ(w.device->FileName(), FiveEntries::PathOf(g.playing));
        EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
        EXPECT_EQ(f1.PopupMenu1->isVisible(), g.menu);
        EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
        f1.PopupMenu1->hide();
    }
}

// After a drag the moved entry is the chosen one: Delete removes it, and nothing else.
TEST(ListGestures, DeleteAfterADragRemovesTheMovedEntry)
{
    for (const Qt::KeyboardModifiers modifiers : {kNone, Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        FiveEntries w;
        auto& f1 = w.form1();
        QWidget* viewport = f1.ListBox1->viewport();
        const QPoint at = w.OnRow('B', 6);
        test::Press(viewport, Qt::LeftButton, at, modifiers);
        for (int dy = 4; dy <= 20; dy += 4) test::MoveTo(viewport, at + QPoint(0, dy));
        test::Release(viewport, Qt::LeftButton, at + QPoint(0, 20), modifiers);
        ASSERT_EQ(w.Order(), "ACBDE");
        QTest::mouseClick(f1.BitBtn16, Qt::LeftButton, {}, QPoint(20, 12));
        EXPECT_EQ(w.Order(), "ACDE");
        EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
    }
}

// Ctrl on the chosen entry leaves it chosen: Delete then removes it.
TEST(ListGestures, CtrlClickOnTheChosenEntryLeavesItForDelete)
{
    FiveEntries w;
    auto& f1 = w.form1();
    QWidget* viewport = f1.ListBox1->viewport();
    w.Choose('B');
    test::Press(viewport, Qt::LeftButton, w.OnRow('B', 6), Qt::ControlModifier);
    test::Release(viewport, Qt::LeftButton, w.OnRow('B', 6), Qt::ControlModifier);
    ASSERT_EQ(w.Chosen(), 'B');
    QTest::mouseClick(f1.BitBtn16, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(w.Order(), "ACDE");
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
}

// The menu that a right release opens removes the chosen entry, wherever the pointer was.
TEST(ListGestures, TheMenuOfARightDragDeletesTheMovedEntry)
{
    FiveEntries w;
    auto& f1 = w.form1();
    QWidget* viewport = f1.ListBox1->viewport();
    w.Choose('B');
    const QPoint at = w.OnRow('B', 6);
    test::Press(viewport, Qt::RightButton, at);
    for (int dy = 4; dy <= 20; dy += 4) test::MoveTo(viewport, at + QPoint(0, dy));
    test::Release(viewport, Qt::RightButton, at + QPoint(0, 20));
    ASSERT_EQ(w.Order(), "ACBDE");
    ASSERT_TRUE(test::PumpUntil([&] { return f1.PopupMenu1->isVisible(); }, 5000));
    EXPECT_EQ(f1.PopupMenu1->pos(), viewport->mapToGlobal(at + QPoint(0, 20)))
        << "the menu opens where the button was let go";
    QTest::mouseClick(f1.PopupMenu1, Qt::LeftButton, {}, f1.PopupMenu1->actionGeometry(f1.Delete1).center());
    ASSERT_TRUE(test::PumpUntil([&] { return w.app->playlist.Count() == 4; }, 5000));
    EXPECT_EQ(w.Order(), "ACDE");
}

// A two-entry list on a 3 s first track playing at 1 s. The thumb is pressed, dragged past one end
// of the seek track and held there, then brought back to the middle and let go.
TEST(SeekThumbGesture, HeldAtEitherEndTheTrackWaitsAndTheReleaseSeeksIt)
{
    struct Case {
        const char* name;
        Qt::MouseButton button;
        int beyond;  // the window x the pointer is held at
        std::int32_t heldAt;
    };
    const Case cases[] = {
        {"right end", Qt::LeftButton, 268, 3000},
        {"left end", Qt::LeftButton, 4, 0},
        {"right end, right button", Qt::RightButton, 268, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        test::OpenThroughDialog(w, "/m/a.wav");
        test::OpenThroughDialog(w, "/m/b.wav");
        w.app->playlist.SetItemIndex(0);
        w.form1().ListBox1->OnDoubleClick();
        w.device->Advance(1000);
        ASSERT_TRUE(test::PumpUntil([&] { return w.app->store.Position() == 1000; }));

        // In the window's own coordinates: the thumb's middle, on its row.
        QWindow* window = f1.windowHandle();
        const QPoint grab = test::InWindow(f1.Image4, QPoint(f1.Image4->width() / 2, f1.Image4->height() / 2));
        QTest::mousePress(window, c.button, {}, grab);
        ASSERT_EQ(w.app->state.SeekThumbHeld, 1);
        QTest::mouseMove(window, QPoint(c.beyond, grab.y()));
        EXPECT_EQ(w.app->store.Position(), c.heldAt);

        // Held for a while: ticks come and go, at the pace of a player with a thumb held.
        test::PumpUntil([] { return false; }, 4 * TickPacer::kBusyIntervalMs + 200);
        EXPECT_EQ(w.device->FileName(), "/m/a.wav") << "nothing advanced";
        EXPECT_EQ(w.app->playlist.ItemIndex(), 0);
        EXPECT_NE(w.device->Mode(), MediaMode::Playing);
        EXPECT_EQ(w.app->store.Position(), c.heldAt) << "nothing rewound";
        EXPECT_EQ(w.app->state.SeekThumbHeld, 1);

        // Back to the middle of the travel (thumb left 118, its middle 2 further, past the 3-pixel
        // frame) and let go there.
        const QPoint middle(3 + 118 + 2, grab.y());
        QTest::mouseMove(window, middle);
        QTest::mouseRelease(window, c.button, {}, middle);
        EXPECT_EQ(w.app->state.SeekThumbHeld, 0);
        EXPECT_EQ(w.device->FileName(), "/m/a.wav") << "the track pressed is the track seeked";
        EXPECT_EQ(w.device->Position(), 1500);
        EXPECT_EQ(w.device->Mode(), MediaMode::Playing) << "it was playing at the press";
        ASSERT_TRUE(test::PumpUntil([&] { return f1.Image4->x() == 118; }));
        EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
    }
}

// A click on the seek track puts the thumb under the pointer (its left 8 pixels left of the pointer,
// from the window's outer left edge); the next tick places it from the store.
TEST(SeekTrackGesture, AClickPlacesTheThumbThenTheTickPlacesItFromTheStore)
{
    struct Case {
        int trackX;  // where on the track, in its own pixels
        int clickLeft;
        std::int32_t position;
        int tickLeft;
    };
    // The track starts 13 pixels into the window: its first three pixels lie left of the travel.
    const Case cases[] = {{0, 5, 0, 8}, {2, 7, 0, 8}, {150, 155, 4009, 155}, {219, 224, 5891, 224}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackX);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        test::OpenThroughDialog(w, "/m/a.wav", test::FakeMediaDevice::Medium{6000});
        w.device->Advance(3000);
        ASSERT_TRUE(test::PumpUntil([&] { return f1.Image4->x() == 118; }));

        // Every place the thumb takes, in order.
        struct Moves : QObject {
            std::vector<int> lefts;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Move) lefts.push_back(static_cast<QWidget*>(watched)->x());
                return false;
            }
        } moves;
        f1.Image4->installEventFilter(&moves);
        const QPoint on(c.trackX, 6);
        QCursor::setPos(f1.Image3->mapToGlobal(on));
        QTest::mouseClick(f1.windowHandle(), Qt::LeftButton, {}, test::InWindow(f1.Image3, on));
        ASSERT_TRUE(
            test::PumpUntil([&] { return f1.Image4->x() == c.tickLeft && w.app->store.Position() == c.position; }));
        f1.Image4->removeEventFilter(&moves);

        ASSERT_FALSE(moves.lefts.empty());
        EXPECT_EQ(moves.lefts.front(), c.clickLeft) << "the click placed the thumb first";
        EXPECT_EQ(moves.lefts.back(), c.tickLeft);
        EXPECT_EQ(w.device->Position(), c.position);
        EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
    }
}

// Minimize takes every visible window of the player with it, and they come back together.
TEST(Minimize, TakesTheAboutWindowWithTheMainWindow)
{
    WindowFixture w;
    auto& f1 = w.form1();
    auto& f3 = w.form3();
    ASSERT_TRUE(test::ShowActive(f1));
    QTest::mouseClick(f1.BitBtn99, Qt::LeftButton);
    ASSERT_TRUE(f3.isVisible());

    QTest::mouseClick(f1.windowHandle(), Qt::LeftButton, {}, test::InWindow(f1.BitBtn17, f1.BitBtn17->rect().center()));
    EXPECT_TRUE(f1.isMinimized());
    EXPECT_TRUE(f3.isMinimized());
    EXPECT_FALSE(w.form2().isVisible()) << "the display window is never shown";

    f1.showNormal();
    EXPECT_FALSE(f1.isMinimized());
    EXPECT_FALSE(f3.isMinimized()) << "the About window comes back with the main one";
    EXPECT_TRUE(f3.isVisible());

    // With the About window closed, Minimize takes the main window alone and brings back nothing else.
    f3.hide();
    QTest::mouseClick(f1.windowHandle(), Qt::LeftButton, {}, test::InWindow(f1.BitBtn17, f1.BitBtn17->rect().center()));
    EXPECT_TRUE(f1.isMinimized());
    f1.showNormal();
    EXPECT_FALSE(f3.isVisible());
}

}  // namespace
}  // namespace rorizu
