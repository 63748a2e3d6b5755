/*
 * Sends key presses to the player's windows and checks which of them toggle between playing and
 * paused, and that the key still reaches the widget with the focus. The shared fixture opens two
 * entries and leaves the second playing at position 500 while the first is current. Tests then
 * compare the device's mode, the user's pause flag and the calls the device recorded since an
 * index taken just before the key was sent.
 */
#include <gtest/gtest.h>

#include "WindowDriving.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// Counts the key presses that reach a widget's own handling.
struct KeyPressCounter : QObject {
    int presses = 0;
    // Returning false passes the event on to the watched widget, so counting does not change what
    // the widget does with the key.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

// The player with two entries, "a.wav" current and "pop.wav" playing, the window active.
struct KeyFixture : WindowFixture {
    KeyFixture()
    {
        test::ShowActive(form1());
        test::OpenThroughDialog(*this, "/m/a.wav");
        test::OpenThroughDialog(*this, "/m/pop.wav");
        // A position other than zero lets a resume be told from a restart.
        device->Advance(500);
        // With row 0 current, the list's own search for "p" shows as a move to row 1.
        app->playlist.SetItemIndex(0);
    }
    void Type(QWidget* widget, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = {})
    {
        // Key and text are passed separately because they can differ: on the Russian layout
        // Qt::Key_P comes with the text "з".
        QTest::sendKeyEvent(QTest::Click, widget, key, text, modifiers);
    }
};

TEST(KeyToggle, LowerCasePZeAndTheSectionSignToggleOtherKeysDoNothing)
{
    struct Case {
        const char* name;
        Qt::Key key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool toggles;
    };
    // Four rows share Qt::Key_P, yet only the two without Shift toggle, so the key code alone does
    // not decide; nor does the Latin letter, since "з" toggles too.
    const Case cases[] = {
        {"p", Qt::Key_P, QStringLiteral("p"), {}, true},
        {"section sign", Qt::Key_section, QStringLiteral("§"), {}, true},
        {"P", Qt::Key_P, QStringLiteral("P"), Qt::ShiftModifier, false},
        {"o", Qt::Key_O, QStringLiteral("o"), {}, false},
        {"the p key on a Russian layout", Qt::Key_P, QStringLiteral("з"), {}, true},
        {"the same key with Shift on a Russian layout", Qt::Key_P, QStringLiteral("З"), Qt::ShiftModifier, false},
        {"space", Qt::Key_Space, QStringLiteral(" "), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so a pause left by one key cannot change the result of the
        // next.
        KeyFixture w;
        auto& f1 = w.form1();
        f1.ListBox1->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), f1.ListBox1);
        // Opening the entries has already made calls on the device; counting from here leaves only
        // those the key causes.
        const auto from = w.device->calls.size();

        w.Type(f1.ListBox1, c.key, c.text, c.modifiers);
        if (c.toggles) {
            EXPECT_EQ(w.device->Mode(), MediaMode::Paused);
            EXPECT_EQ(w.app->state.UserPaused, 1);
            EXPECT_EQ(test::CallsSince(w, from), std::vector<std::string>{"Pause"}) << "one toggle per key";
        } else {
            EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
            EXPECT_EQ(w.app->state.UserPaused, 0);
            EXPECT_TRUE(test::CallsSince(w, from).empty());
        }

        // The second press resumes after a toggling key and changes nothing after another one, so
        // both kinds end in the same state. Nothing advances the device in between, which is why
        // 500 is exact.
        w.Type(f1.ListBox1, c.key, c.text, c.modifiers);
        EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
        EXPECT_EQ(w.app->state.UserPaused, 0);
        EXPECT_EQ(w.device->Position(), 500) << "the toggle resumes where it paused";
    }
}

TEST(KeyToggle, WorksWhateverControlHasTheFocusButOnlyInTheMainWindow)
{
    KeyFixture w;
    auto& f1 = w.form1();
    for (QWidget* focused : std::initializer_list<QWidget*>{f1.BitBtn1, f1.BitBtn16, f1.BitBtn8, f1.ListBox1}) {
        SCOPED_TRACE(focused->objectName().toStdString());
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focused);
        const auto from = w.device->calls.size();
        w.Type(focused, Qt::Key_P, QStringLiteral("p"));
        EXPECT_EQ(w.device->Mode(), MediaMode::Paused);
        w.Type(focused, Qt::Key_P, QStringLiteral("p"));
        EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
        // The two presses return the device to Playing, so the next control starts from the same
        // state.
        EXPECT_EQ(test::CallsSince(w, from), (std::vector<std::string>{"Pause", "Play"}));
    }

    // The About window has no key handler of its own: a "p" typed there is not the main window's.
    f1.BitBtn99Click();
    ASSERT_TRUE(test::ShowActive(w.form3()));
    QWidget* inAbout = QApplication::focusWidget();
    ASSERT_NE(inAbout, nullptr);
    // Without this check the test could pass merely because the key went to no window, or to the
    // wrong one.
    ASSERT_EQ(inAbout->window(), &w.form3());
    const auto from = w.device->calls.size();
    w.Type(inAbout, Qt::Key_P, QStringLiteral("p"));
    EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
    EXPECT_TRUE(test::CallsSince(w, from).empty());
}

TEST(KeyToggle, KeyStillReachesTheFocusedList)
{
    KeyFixture w;
    auto& f1 = w.form1();
    f1.ListBox1->setFocus();
    KeyPressCounter counter;
    f1.ListBox1->installEventFilter(&counter);

    // A key the list moves by: the selection, and so the current entry, moves down.
    ASSERT_EQ(w.app->playlist.ItemIndex(), 0);
    QTest::keyClick(f1.ListBox1, Qt::Key_Down);
    EXPECT_EQ(counter.presses, 1);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1);
    QTest::keyClick(f1.ListBox1, Qt::Key_Up);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 0);

    // "p" pauses and is still typed into the list, whose search goes to "pop.wav".
    QTest::keyClick(f1.ListBox1, 'p');
    // Down, Up and "p" make three presses: a swallowed "p" would leave 2, one delivered twice
    // would give 4.
    EXPECT_EQ(counter.presses, 3);
    EXPECT_EQ(w.device->Mode(), MediaMode::Paused);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1);
    f1.ListBox1->removeEventFilter(&counter);
}

TEST(KeyToggle, NothingWithoutATrack)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    f1.ListBox1->setFocus();
    QTest::keyClick(f1.ListBox1, 'p');
    // Nothing was opened, so the whole call list must be empty and no starting index is needed.
    EXPECT_TRUE(w.device->calls.empty());
    EXPECT_EQ(w.app->state.UserPaused, 0);
    EXPECT_TRUE(w.errors.isEmpty());
}

}  // namespace
}  // namespace rorizu
