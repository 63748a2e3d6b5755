/*
 * These tests build a WindowFixture, drive the widgets of its main form with synthetic clicks and
 * keys, and check what the user and the player end up with: the playlist's paths, the rows the
 * list shows, the device's file and the errors the fixture gathered. Playlist files are real ones
 * in a temporary folder. A file dialog is stood in for by a function assigned to the form's
 * dialogs before the click that asks for it. Focus is judged by grabbing widgets before and after
 * and counting changed pixels.
 */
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
        // The inner scope closes the file, and so flushes it, before the window reads it.
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One file mixes what other players write: a UTF-8 byte order mark, CRLF line ends, a path
        // relative to the playlist, a web address, a percent-encoded file URI and an absolute
        // path.
        file.write("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:215,Band - Song\r\nMusic/01 Song.mp3\r\n"
                   "#EXTINF:-1,Radio\r\nhttp://radio.example/live\r\nfile:///srv/m/Caf%C3%A9.wav\r\n/srv/m/b.mid\r\n");
    }
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    // Something is already open, so the checks below can tell that loading replaces the list yet
    // leaves the device on this file.
    test::OpenThroughDialog(w, "/m/playing.wav");
    f1.dialogs.OpenDialog2 = [&] { return std::optional<std::string>(QFile::encodeName(list).toStdString()); };
    QTest::mouseClick(f1.BitBtn18, Qt::LeftButton, {}, f1.BitBtn18->rect().center());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    // The relative entry is resolved against the playlist's own folder, and %C3%A9 becomes the two
    // bytes C3 A9; the web address stays as written.
    EXPECT_EQ(w.app->playlist.Paths(),
              (std::vector<std::string>{folder + "/Music/01 Song.mp3", "http://radio.example/live",
                                        "/srv/m/Caf\xC3\xA9.wav", "/srv/m/b.mid"}));
    ASSERT_EQ(f1.ListBox1->model()->rowCount(), 4);
    // A station by the name its #EXTINF line gives it; a file by its own, whatever the line says.
    EXPECT_EQ(f1.ListBox1->model()->index(0, 0).data().toString(), QStringLiteral("01 Song.mp3"));
    EXPECT_EQ(f1.ListBox1->model()->index(1, 0).data().toString(), QStringLiteral("Radio"));
    EXPECT_EQ(f1.ListBox1->model()->index(2, 0).data().toString(), QStringLiteral("Café.wav"));
    EXPECT_EQ(w.device->FileName(), "/m/playing.wav") << "loading plays nothing";
    EXPECT_TRUE(w.errors.isEmpty());
}

// The Load button reads a playlist by what it holds, whatever other player wrote it and under
// whatever name; the player's own lists load as they always did.
TEST(DesktopWindow, TheLoadButtonReadsEachPlaylistFormatByWhatTheFileHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    struct Case {
        const char* name;
        const char* fileName;
        // A QByteArray carries its length, which the UTF-16 case needs because its text is full of
        // zero bytes.
        QByteArray bytes;
        std::vector<std::string> paths;
        QStringList shown;
        // Error boxes expected; cases that leave it out expect none.
        int boxes = 0;
    };
    // In the PLS case File3 stands before File2, yet entries are expected by number, and all three
    // come though NumberOfEntries says 2. Title2 names the station, while Title1 does not rename a
    // local file. The UTF-16 bytes open with the little-endian mark FF FE; 16 04 is U+0416,
    // expected in the path as the UTF-8 bytes D0 96. The player's own list also ends in .pls but
    // has no [playlist] header, so its lines are taken as plain paths, the Windows one included.
    const Case cases[] = {
        {"a standard PLS, as other players and radio stations write it",
         "Road trip.pls",
         "[playlist]\r\nFile1=Music/01 Song.mp3\r\nTitle1=Band - Song\r\nLength1=215\r\n"
         "File3=file:///srv/m/b.mid\r\nFile2=http://radio.example:8000/live\r\nTitle2=Radio One\r\n"
         "NumberOfEntries=2\r\nVersion=2\r\n",
         {folder + "/Music/01 Song.mp3", "http://radio.example:8000/live", "/srv/m/b.mid"},
         {QStringLiteral("01 Song.mp3"), QStringLiteral("Radio One"), QStringLiteral("b.mid")}},
        {"XSPF",
         "mix.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
         "<trackList><track><location>file:///srv/m/Caf%C3%A9.wav</location></track>"
         "<track><location>Music/02%20Two.mp3</location></track></trackList></playlist>\n",
         {"/srv/m/Caf\xC3\xA9.wav", folder + "/Music/02 Two.mp3"},
         {QStringLiteral("Café.wav"), QStringLiteral("02 Two.mp3")}},
        {"M3U in UTF-16",
         "utf16.m3u",
         QByteArray("\xFF\xFE/\0s\0/\0\x16\x04.\0w\0"
                    "a\0v\0\n\0",
                    20),
         {"/s/\xD0\x96.wav"},
         {QStringLiteral("Ж.wav")}},
        {"the player's own list",
         "own.pls",
         "C:\\Music\\a.mp3\r\n/home/u/b.wav\r\n",
         {"C:\\Music\\a.mp3", "/home/u/b.wav"},
         {QStringLiteral("a.mp3"), QStringLiteral("b.wav")}},
        {"entries of other schemes: left out, and one box says how many",
         "streams.m3u",
         "#EXTM3U\nmms://x/a\n/srv/m/b.mid\nrtsp://x/b\n",
         {"/srv/m/b.mid"},
         {QStringLiteral("b.mid")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString list = dir.filePath(QLatin1String(c.fileName));
        {
            QFile file(list);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        // A new window for each case, so that neither entries nor errors carry over from the one
        // before.
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        f1.dialogs.OpenDialog2 = [&] { return std::optional<std::string>(QFile::encodeName(list).toStdString()); };
        QTest::mouseClick(f1.BitBtn18, Qt::LeftButton, {}, f1.BitBtn18->rect().center());
        EXPECT_EQ(w.app->playlist.Paths(), c.paths);
        QStringList shown;
        for (int row = 0; row < f1.ListBox1->model()->rowCount(); ++row)
            shown << f1.ListBox1->model()->index(row, 0).data().toString();
        EXPECT_EQ(shown, c.shown);
        // Stops here on a mismatch, since errors[0] is read next. The streams case has two foreign
        // entries, mms and rtsp, but expects a single box.
        ASSERT_EQ(w.errors.size(), c.boxes) << w.errors.join(QStringLiteral(" | ")).toStdString();
        if (c.boxes) {
            EXPECT_TRUE(w.errors[0].startsWith(QStringLiteral("2 entries of the playlist")))
                << w.errors[0].toStdString();
        }
    }
}

// The Save button writes M3U8 for a name the dialog's M3U8 filter gave, for other players to read.
TEST(DesktopWindow, TheSaveButtonWritesM3u8ForAnM3u8Name)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/one.wav");
    // The name's bytes are not valid UTF-8, so a round trip through decoded text could lose them;
    // the saved file must hold them unchanged.
    test::OpenThroughDialog(w, "/m/\xC7\xE2\xF3\xEA.wav");
    const std::string list = QFile::encodeName(dir.filePath(QStringLiteral("For others.m3u8"))).toStdString();
    f1.dialogs.SaveDialog1 = [&] { return std::optional<std::string>(list); };
    QTest::mouseClick(f1.BitBtn19, Qt::LeftButton, {}, f1.BitBtn19->rect().center());
    QFile saved(QFile::decodeName(QByteArray::fromStdString(list)));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("#EXTM3U\n/m/one.wav\n/m/\xC7\xE2\xF3\xEA.wav\n"));
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
}

TEST(DesktopWindow, EveryButtonSliderAndTheListHaveAnAccessibleName)
{
    WindowFixture w;
    auto& f1 = w.form1();
    // A widget without an accessible interface yields an empty name, so it fails the checks
    // instead of crashing the test.
    const auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    const QList<ui::SkinButton*> buttons = f1.findChildren<ui::SkinButton*>();
    // The exact count guards the loop against passing on an empty search; it has to change when a
    // button is added or removed.
    ASSERT_EQ(buttons.size(), 16);
    for (ui::SkinButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->toolTip().isEmpty());
        EXPECT_EQ(nameOf(button), button->toolTip()) << "a button is named by its hint";
    }
    // The loop only compares name with hint, so a literal text is checked here too.
    EXPECT_EQ(nameOf(f1.BitBtn1), QStringLiteral("Воспроизвести"));
    for (QWidget* slider :
         {static_cast<QWidget*>(f1.Image3), static_cast<QWidget*>(f1.Image4), static_cast<QWidget*>(f1.Image9),
          static_cast<QWidget*>(f1.Image10), static_cast<QWidget*>(f1.ListBox1)})
        EXPECT_FALSE(nameOf(slider).isEmpty()) << slider->metaObject()->className();
    EXPECT_EQ(nameOf(f1.Image9), QStringLiteral("Громкость"));
}

// Counts pixels whose colour is not exactly equal. Images of different sizes count as differing in
// every pixel of the first.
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

    // Focus is put on the control just before the one under test in the tab order, so a single Tab
    // must land on BitBtn1.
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
    // The entry opened last is the current one, so row 1 should change with the focus and row 0
    // should not.
    test::OpenThroughDialog(w, "/m/b.wav");
    f1.BitBtn11->setFocus(Qt::OtherFocusReason);
    // Grabbed while a button holds the focus, as the list's unfocused picture.
    const QImage list = f1.ListBox1->viewport()->grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f1.ListBox1);
    const QImage focused = f1.ListBox1->viewport()->grab().toImage();
    // visualRect gives viewport coordinates, which is why the viewport was grabbed and not the
    // whole list.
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
    // The reason passed is what matters: the same call with TabFocusReason stands for the
    // keyboard, this one for the window being activated, and the picture must stay identical.
    g1.BitBtn12->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(PixelsThatDiffer(before, g1.BitBtn12->grab().toImage()), 0);
}

}  // namespace
}  // namespace rorizu
