/*
 * Plays short sound files through the player's real device and checks what follows in the window,
 * the playlist and the stored position. Time passes for real here, so the tests pump events until
 * a condition holds, up to a common bound, where a scripted device would simply be advanced.
 * Conditions are chosen so that they cannot already be true before the step they wait for. Each
 * test ends by checking that the window reported no errors.
 */
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <cstdlib>
#include <filesystem>

#include "WindowDriving.h"

namespace rorizu {
namespace {

using test::Fixture;
using test::PumpUntil;
using test::WindowFixture;

// Generous bounds: the machine is shared and the files last about a second each.
constexpr int kBoundMs = 30000;

// Returns the device the player itself holds, not the fixture's own device member that the
// scripted tests advance and inspect.
MediaDevice& Device(WindowFixture& w)
{
    return *w.app->platform.device;
}

// Opens a file that exists on disk, so no made-up medium is passed. A failed ASSERT_TRUE leaves
// only this function; the calling test runs on.
void Open(WindowFixture& w, const std::string& path)
{
    test::OpenThroughDialog(w, path, std::nullopt);
    ASSERT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral("; ")).toStdString();
}

TEST(RealPlayback, EndOfTheLastEntryWrapsToTheFirst)
{
    WindowFixture w(true);
    for (const char* name : {"short1.wav", "short2.wav", "short3.wav"}) Open(w, Fixture(name));
    const auto& list = w.app->playlist;
    // The wrap is recognised by the index becoming 0, so it has to be shown first that it starts
    // at 2.
    ASSERT_EQ(list.ItemIndex(), 2);
    ASSERT_EQ(w.app->state.CurrentTrackPath, Fixture("short3.wav"));

    ASSERT_TRUE(PumpUntil([&] { return list.ItemIndex() == 0; }, kBoundMs)) << "the last entry ended";
    EXPECT_EQ(w.app->state.CurrentTrackPath, Fixture("short1.wav"));
    EXPECT_EQ(Device(w).FileName(), Fixture("short1.wav"));
    // The mode alone could say Playing with nothing moving, so the position must have left 0 as
    // well.
    EXPECT_TRUE(
        PumpUntil([&] { return Device(w).Mode() == MediaMode::Playing && Device(w).Position() > 0; }, kBoundMs));
    EXPECT_EQ(w.form1().windowTitle(), QStringLiteral("short1.wav"));
    EXPECT_EQ(w.form1().ListBox1->currentIndex().row(), 0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral("; ")).toStdString();
}

TEST(RealPlayback, ALoneTrackStopsAndRewindsAtItsEnd)
{
    WindowFixture w(true);
    Open(w, Fixture("short1.wav"));
    // Stopped at 0 is also how a track that never started looks, so the test first waits until it
    // has moved.
    ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 0; }, kBoundMs)) << "it plays";
    // The three conditions are tested together, so a moment when the device has stopped but is not
    // yet rewound does not end the wait.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return Device(w).Mode() == MediaMode::Stopped && Device(w).Position() == 0 && w.app->store.Position() == 0;
        },
        kBoundMs));
    // It stays at rest: nothing starts it again.
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(Device(w).Mode(), MediaMode::Stopped);
    EXPECT_EQ(Device(w).Position(), 0);
    EXPECT_EQ(w.app->store.Position(), 0);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 0);
    EXPECT_EQ(Device(w).FileName(), Fixture("short1.wav"));
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral("; ")).toStdString();
}

TEST(RealPlayback, StopPauseAndToStartThroughTheButtons)
{
    WindowFixture w(true);
    auto& f1 = w.form1();
    auto& device = Device(w);
    Open(w, Fixture("tone.wav"));  // 3 s
    // Going past 300 first makes the rewind to 0 a visible change.
    ASSERT_TRUE(PumpUntil([&] { return device.Position() > 300; }, kBoundMs));

    // Stop rewinds.
    QTest::mouseClick(f1.BitBtn2, Qt::LeftButton);
    // No events are pumped between the click and these checks, so Stop has to take effect within
    // the click itself.
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(device.Position(), 0);
    EXPECT_EQ(w.app->store.Position(), 0);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(device.Position(), 0) << "and stays stopped";

    // Play, then Pause and Pause: paused where it was, then on from there.
    QTest::mouseClick(f1.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return device.Position() > 300; }, kBoundMs))
        << "mode " << static_cast<int>(device.Mode()) << " at " << device.Position();
    QTest::mouseClick(f1.BitBtn3, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return device.Mode() == MediaMode::Paused; }, kBoundMs));
    EXPECT_EQ(w.app->state.UserPaused, 1);
    // Taken only once the device reports Paused; read earlier, the value could still grow and the
    // comparison after the wait would fail.
    const auto pausedAt = device.Position();
    EXPECT_GT(pausedAt, 300);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(device.Mode(), MediaMode::Paused);
    EXPECT_EQ(device.Position(), pausedAt) << "a paused track does not move";
    QTest::mouseClick(f1.BitBtn3, Qt::LeftButton);
    ASSERT_TRUE(
        PumpUntil([&] { return device.Mode() == MediaMode::Playing && device.Position() > pausedAt; }, kBoundMs))
        << "mode " << static_cast<int>(device.Mode()) << " at " << device.Position() << ", paused at " << pausedAt;
    EXPECT_EQ(w.app->state.UserPaused, 0) << "the resume with the Pause button clears the user's pause";

    // To start while playing plays from the beginning.
    ASSERT_TRUE(PumpUntil([&] { return device.Position() > pausedAt + 200; }, kBoundMs))
        << "mode " << static_cast<int>(device.Mode()) << " at " << device.Position();
    // The position is above 500 by now, as the pause came after 300 and at least 200 more was
    // waited for.
    const auto before = device.Position();
    QTest::mouseClick(f1.BitBtn6, Qt::LeftButton);
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    // The device may already have played on a little after the jump, so its position is compared
    // with the earlier one; the stored position has to be exactly 0.
    EXPECT_LT(device.Position(), before);
    EXPECT_EQ(w.app->store.Position(), 0);
    EXPECT_TRUE(PumpUntil([&] { return device.Position() > 0; }, kBoundMs))
        << "and goes on playing: mode " << static_cast<int>(device.Mode()) << " at " << device.Position();
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral("; ")).toStdString();
}

// A file named in Windows-1251 bytes, dropped from a file manager as the percent-encoded address it
// sends, plays on the real device.
TEST(RealPlayback, ADroppedFileNamedInWindows1251Plays)
{
    // Declared before the window and so destroyed after it: the folder object outlives the player
    // that has the file open.
    const test::TempDir folder("rorizu-cp1251");
    // One byte for each letter. C7 followed by E2 is not valid UTF-8, so the name would not
    // survive decoding as such and is kept as raw bytes in a std::string.
    const std::string path = folder / "\xC7\xE2\xF3\xEA.wav";  // "Звук.wav"
    std::filesystem::copy_file(Fixture("short1.wav"), path);

    WindowFixture w(true);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    QMimeData data;
    // The four bytes are sent as %C7%E2%F3%EA, while the slashes are excluded from the encoding so
    // that the path keeps its parts. Lines of a text/uri-list end in CR LF.
    data.setData(QStringLiteral("text/uri-list"),
                 "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n");
    // The point is given relative to the background picture, but it also lies within the area of
    // the list, which covers that part of the panel.
    const QPoint at = test::InWindow(f1.Image2, {100, 200});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The enter event has to come first: Qt hands a drop to the widget that accepted the drag
    // before it.
    QApplication::sendEvent(f1.windowHandle(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f1.windowHandle(), &drop);

    // Compared byte for byte and without pumping, so the entry must be added, with its name
    // unchanged, while the drop is handled; only playback is waited for.
    EXPECT_EQ(w.app->playlist.Paths(), std::vector<std::string>{path});
    EXPECT_TRUE(PumpUntil([&] { return Device(w).FileName() == path && Device(w).Position() > 0; }, kBoundMs));
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral("; ")).toStdString();
}

}  // namespace
}  // namespace rorizu
