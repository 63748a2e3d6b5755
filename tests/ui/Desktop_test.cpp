#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "WindowDriving.h"
#include "ui/SkinButton.h"

// What a desktop user meets in the window beyond the skin's own controls: an M3U playlist
// through the Load button, names for screen readers, the keyboard focus shown.

namespace rorizu {
namespace {

using test::WindowFixture;

TEST(DesktopWindow, TheLoadButtonReadsAnM3uWrittenByAnotherPlayer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath(QStringLiteral("Road trip.m3u8"));
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:215,Band - Song\r\nMusic/01 Song.mp3\r\n"
                   "#EXTINF:-1,Radio\r\nhttp://radio.example/live\r\nfile:///srv/m/Caf%C3%A9.wav\r\n/srv/m/b.mid\r\n");
    }
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/playing.wav");
    f1.dialogs.OpenDialog2 = [&] { return std::optional<std::string>(QFile::encodeName(list).toStdString()); };
    QTest::mouseClick(f1.BitBtn18, Qt::LeftButton, {}, f1.BitBtn18->rect().center());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    EXPECT_EQ(w.app->playlist.Paths(),
              (std::vector<std::string>{folder + "/Music/01 Song.mp3", "/srv/m/Caf\xC3\xA9.wav", "/srv/m/b.mid"}));
    ASSERT_EQ(f1.ListBox1->model()->rowCount(), 3);
    EXPECT_EQ(f1.ListBox1->model()->index(1, 0).data().toString(), QStringLiteral("Café.wav"));
    EXPECT_EQ(w.device->FileName(), "/m/playing.wav") << "loading plays nothing";
    EXPECT_TRUE(w.errors.isEmpty());
}

TEST(DesktopWindow, EveryButtonSliderAndTheListHaveAnAccessibleName)
{
    WindowFixture w;
    auto& f1 = w.form1();
    const auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    const QList<ui::SkinButton*> buttons = f1.findChildren<ui::SkinButton*>();
    ASSERT_EQ(buttons.size(), 16);
    for (ui::SkinButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->toolTip().isEmpty());
        EXPECT_EQ(nameOf(button), button->toolTip()) << "a button is named by its hint";
    }
    EXPECT_EQ(nameOf(f1.BitBtn1), QStringLiteral("Воспроизвести"));
    for (QWidget* slider :
         {static_cast<QWidget*>(f1.Image3), static_cast<QWidget*>(f1.Image4), static_cast<QWidget*>(f1.Image9),
          static_cast<QWidget*>(f1.Image10), static_cast<QWidget*>(f1.ListBox1)})
        EXPECT_FALSE(nameOf(slider).isEmpty()) << slider->metaObject()->className();
    EXPECT_EQ(nameOf(f1.Image9), QStringLiteral("Громкость"));
}

int PixelsThatDiffer(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return a.width() * a.height();
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
    return differ;
}

// Tab moves the focus from control to control, and where it stands shows; where it left, nothing
// is left behind.
TEST(DesktopWindow, TheKeyboardFocusShowsOnTheFocusedControl)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    const QImage plain = f1.BitBtn1->grab().toImage();
    const QImage pill = f1.BitBtn18->grab().toImage();

    f1.BitBtn12->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f1.BitBtn1);
    EXPECT_GT(PixelsThatDiffer(plain, f1.BitBtn1->grab().toImage()), 20) << "a round button shows its focus";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(PixelsThatDiffer(plain, f1.BitBtn1->grab().toImage()), 0) << "and shows nothing once it has gone";

    f1.BitBtn15->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f1.BitBtn18);
    EXPECT_GT(PixelsThatDiffer(pill, f1.BitBtn18->grab().toImage()), 10) << "a pill shows its focus";

    // The list shows it on its current entry.
    test::OpenThroughDialog(w, "/m/a.wav");
    test::OpenThroughDialog(w, "/m/b.wav");
    f1.BitBtn11->setFocus(Qt::OtherFocusReason);
    const QImage list = f1.ListBox1->viewport()->grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f1.ListBox1);
    const QImage focused = f1.ListBox1->viewport()->grab().toImage();
    const QRect row = f1.ListBox1->visualRect(f1.ListBox1->model()->index(1, 0));
    EXPECT_GT(PixelsThatDiffer(list.copy(row), focused.copy(row)), 20);
    EXPECT_EQ(PixelsThatDiffer(list.copy(f1.ListBox1->visualRect(f1.ListBox1->model()->index(0, 0))),
                               focused.copy(f1.ListBox1->visualRect(f1.ListBox1->model()->index(0, 0)))),
              0)
        << "only the current entry";

    // A window that comes to the front, with no key pressed, shows no focus on its buttons.
    WindowFixture other;
    auto& g1 = other.form1();
    ASSERT_TRUE(test::ShowActive(g1));
    const QImage before = g1.BitBtn12->grab().toImage();
    g1.BitBtn12->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(PixelsThatDiffer(before, g1.BitBtn12->grab().toImage()), 0);
}

}  // namespace
}  // namespace rorizu
