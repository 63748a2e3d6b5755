/*
 * Checks how entries of the playlist are picked and removed through the window: by the mouse, the
 * Delete button and the context menu. The tests set or read the playlist's current index and
 * compare it with the rows the list widget shows selected, since the two have to agree. "c.wav" is
 * opened last and keeps playing throughout, which shows that removal leaves playback alone.
 */
#include <gtest/gtest.h>

#include "WindowDriving.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// Three entries, "c.wav" playing; the window shown and active.
struct ThreeEntries : WindowFixture {
    ThreeEntries()
    {
        test::ShowActive(form1());
        for (const char* name : {"/m/a.wav", "/m/b.wav", "/m/c.wav"}) test::OpenThroughDialog(*this, name);
    }
    std::vector<std::string> Paths() const { return app->playlist.Paths(); }
    // The rows the list shows selected.
    std::vector<int> SelectedRows()
    {
        std::vector<int> rows;
        for (const QModelIndex& i : form1().ListBox1->selectionModel()->selectedRows()) rows.push_back(i.row());
        return rows;
    }
};

TEST(PlaylistView, DeleteRemovesExactlyTheCurrentEntryAndLeavesNoneCurrent)
{
    struct Case {
        int current;
        std::vector<std::string> left;
    };
    // The last row has no current entry, and there the command must leave the list whole.
    const Case cases[] = {
        {0, {"/m/b.wav", "/m/c.wav"}},
        {1, {"/m/a.wav", "/m/c.wav"}},
        {2, {"/m/a.wav", "/m/b.wav"}},
        {-1, {"/m/a.wav", "/m/b.wav", "/m/c.wav"}},
    };
    struct Command {
        const char* name;
        void (*run)(ui::TForm1&);
    };
    const Command commands[] = {
        {"Delete button", [](ui::TForm1& f) { QTest::mouseClick(f.BitBtn16, Qt::LeftButton, {}, QPoint(20, 12)); }},
        {"menu item", [](ui::TForm1& f) { f.Delete1->trigger(); }},
    };
    for (const Command& command : commands) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command.name) + ", current " + std::to_string(c.current));
            ThreeEntries w;
            w.app->playlist.SetItemIndex(c.current);
            command.run(w.form1());
            EXPECT_EQ(w.Paths(), c.left);
            // The index does not pass to a neighbour, so a second Delete straight after removes
            // nothing.
            EXPECT_EQ(w.app->playlist.ItemIndex(), -1);
            EXPECT_TRUE(w.SelectedRows().empty()) << "the list shows no entry selected either";
            EXPECT_EQ(w.form1().ListBox1->model()->rowCount(), static_cast<int>(c.left.size()));
            // In the case with row 2 current the removed entry is the very one playing, and the
            // device still keeps its file and mode.
            EXPECT_EQ(w.device->FileName(), "/m/c.wav") << "removing never touches playback";
            EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
        }
    }
}

TEST(PlaylistView, OnlyThePrimaryButtonPicksAnEntry)
{
    ThreeEntries w;
    auto& f1 = w.form1();
    w.app->playlist.SetItemIndex(0);
    QWidget* viewport = f1.ListBox1->viewport();
    // The point lies on row 1 while row 0 is current, so a wrong pick would change the index.
    const QPoint onSecond = f1.ListBox1->visualRect(f1.ListBox1->model()->index(1, 0)).center();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        // The events go to the window, not the list, so Qt finds the widget under the point as it
        // does for a real pointer.
        QTest::mousePress(f1.windowHandle(), button, {}, test::InWindow(viewport, onSecond));
        QTest::mouseRelease(f1.windowHandle(), button, {}, test::InWindow(viewport, onSecond));
        // An open popup menu would take the next mouse events in place of the list.
        if (f1.PopupMenu1->isVisible()) f1.PopupMenu1->hide();
        EXPECT_EQ(w.app->playlist.ItemIndex(), 0) << button;
        EXPECT_EQ(w.SelectedRows(), std::vector<int>{0});
    }
    // The same point with the left button does pick row 1, which proves that the presses before it
    // were on the entry and not beside it.
    QTest::mouseClick(f1.windowHandle(), Qt::LeftButton, {}, test::InWindow(viewport, onSecond));
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1);
    EXPECT_EQ(w.SelectedRows(), std::vector<int>{1});
}

TEST(ContextMenu, HoldsOnlyDeleteWhichRemovesTheCurrentEntry)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    for (const char* name : {"/m/a.wav", "/m/b.wav", "/m/c.wav"}) test::OpenThroughDialog(w, name);
    w.app->playlist.SetItemIndex(0);

    ASSERT_EQ(f1.PopupMenu1->actions().size(), 1);
    EXPECT_EQ(f1.PopupMenu1->actions().first()->text(), QStringLiteral("Удалить"));
    EXPECT_EQ(f1.PopupMenu1->actions().first(), f1.Delete1);

    // A right-click on the third entry opens the menu; the entry deleted is the current one,
    // wherever the pointer was.
    QWidget* viewport = f1.ListBox1->viewport();
    // Row 2 is clicked while row 0 is current: had the right-click picked its entry, "c.wav" would
    // go and "a.wav" would stay.
    const QPoint onThird = f1.ListBox1->visualRect(f1.ListBox1->model()->index(2, 0)).center();
    QTest::mousePress(f1.windowHandle(), Qt::RightButton, {}, test::InWindow(viewport, onThird));
    QTest::mouseRelease(f1.windowHandle(), Qt::RightButton, {}, test::InWindow(viewport, onThird));
    ASSERT_TRUE(test::PumpUntil([&] { return f1.PopupMenu1->isVisible(); }, 5000));
    EXPECT_EQ(f1.PopupMenu1->pos(), viewport->mapToGlobal(onThird));
    // The action's rectangle is in the menu's own coordinates, so the click is sent to the menu
    // and not to the window.
    const QRect item = f1.PopupMenu1->actionGeometry(f1.Delete1);
    QTest::mouseClick(f1.PopupMenu1, Qt::LeftButton, {}, item.center());
    ASSERT_TRUE(test::PumpUntil([&] { return w.app->playlist.Count() == 2; }, 5000));
    EXPECT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{"/m/b.wav", "/m/c.wav"}));
    EXPECT_EQ(w.app->playlist.ItemIndex(), -1);
    EXPECT_EQ(w.device->FileName(), "/m/c.wav") << "removing never touches playback";
    EXPECT_EQ(w.device->Mode(), MediaMode::Playing);

    // With no entry current the item removes nothing.
    f1.Delete1->trigger();
    // The index is -1 after the first removal, so both remaining entries stay.
    EXPECT_EQ(w.app->playlist.Count(), 2);
    EXPECT_TRUE(w.errors.isEmpty());
}

}  // namespace
}  // namespace rorizu
