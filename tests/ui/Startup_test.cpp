/*
 * Checks what the windows and the player state hold after construction, after a close and after
 * files are opened. Each test builds its own fixture and calls the form's handlers directly, so
 * the steps run in the order written. An open goes from the replaced dialog callback through the
 * button handler to the playlist, the device and the window title.
 */
#include <gtest/gtest.h>

#include "WindowFixture.h"

namespace rorizu {
namespace {

using test::WindowFixture;

TEST(Startup, MakesTheThreeWindowsWithTheStartState)
{
    WindowFixture w;
    auto& f1 = w.form1();
    EXPECT_EQ(f1.windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(f1.size(), QSize(275, 425));
    EXPECT_EQ(f1.client->geometry(), QRect(3, 30, 269, 392));
    EXPECT_FALSE(w.form2().isVisible());
    EXPECT_EQ(w.form2().geometry(), QRect(372, 203, 185, 155));
    EXPECT_FALSE(w.form3().isVisible());
    EXPECT_EQ(w.form3().windowTitle(), QStringLiteral("О программе..."));

    const auto& s = w.app->state;
    EXPECT_EQ(s.ZoomPercent, 100);
    EXPECT_EQ(s.BaseZoomPercent, 0);
    EXPECT_TRUE(s.CurrentTrackPath.empty());
    // One sum covers all six flags: a single one set to 1 makes it nonzero, though the failure
    // does not tell which.
    EXPECT_EQ(s.UserPaused + s.ScanBackHeld + s.ScanForwardHeld + s.SeekThumbHeld + s.VolumeThumbHeld + s.CdDoorOpen,
              0);
    EXPECT_EQ(w.app->store.Max(), 10);
    EXPECT_EQ(w.app->store.Position(), 0);
    EXPECT_EQ(w.app->playlist.Count(), 0);
    EXPECT_EQ(w.app->playlist.ItemIndex(), -1);
    EXPECT_EQ(f1.Image10->y(), 77);
    EXPECT_EQ(f1.Image10->x(), 7) << "silence before the first tick";
}

TEST(Startup, VolumeThumbStandsRightBeforeTheFirstTick)
{
    // The fake volume is made with the window; its creation step is run again at full volume.
    test::WindowFixture w;
    // The volume has to change before FormCreate runs again, since that call places the thumb.
    // From silence at x = 7 to full volume at x = 67 it travels 60 pixels.
    w.volume->value = 0xFFFFFFFF;
    w.form1().FormCreate();
    EXPECT_EQ(w.form1().Image10->x(), 67);
    EXPECT_EQ(w.form1().Image10->y(), 77);
}

TEST(Shutdown, ClosingClearsTheDeviceFileName)
{
    WindowFixture w;
    w.device->AddMedium("/m/a.wav", {3000});
    w.form1().dialogs.OpenDialog1 = [] { return std::optional<std::string>("/m/a.wav"); };
    w.form1().BitBtn12Click();
    // Without a loaded track here, the checks after the close would pass even if closing did
    // nothing.
    ASSERT_TRUE(w.app->controller->player().TrackLoaded());
    w.form1().show();
    w.form1().close();
    EXPECT_TRUE(w.device->FileName().empty());
    EXPECT_FALSE(w.app->controller->player().TrackLoaded());
}

TEST(OpenFile, RealFilesOfEveryFormatPlayAndAFailedOneAppendsNothing)
{
    WindowFixture w(true);
    auto& f1 = w.form1();
    const char* names[] = {"cbr.mp3", "notes.mid", "tone.wav", "tone.wma", "video.wmv"};
    int expected = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = test::Fixture(name);
        // The path is captured by value because the callback stays in the form after this turn's
        // local is gone.
        f1.dialogs.OpenDialog1 = [path] { return std::optional<std::string>(path); };
        f1.BitBtn12Click();
        ASSERT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral("; ")).toStdString();
        ++expected;
        EXPECT_EQ(w.app->playlist.Count(), expected);
        // The newest entry becomes the current one: after the third file the count is 3 and the
        // index 2.
        EXPECT_EQ(w.app->playlist.ItemIndex(), expected - 1);
        EXPECT_EQ(f1.windowTitle(), QString::fromLatin1(name));
        EXPECT_EQ(w.app->platform.device->Mode(), MediaMode::Playing);
        // Max starts at 10, so a value above 1000 shows that opening replaced it.
        EXPECT_GT(w.app->store.Max(), 1000);
    }
    // This relies on the video being last in the list of names.
    EXPECT_EQ(w.form2().size(), QSize(38, 29)) << "the video's picture fitted into the video box";

    const std::string broken = test::Fixture("random.mp3");
    f1.dialogs.OpenDialog1 = [broken] { return std::optional<std::string>(broken); };
    f1.BitBtn12Click();
    // The loop above left the error list empty, so this one entry belongs to the broken file.
    EXPECT_EQ(w.errors.size(), 1);
    EXPECT_EQ(w.app->playlist.Count(), expected);
    EXPECT_FALSE(w.app->platform.device->IsOpen());
    for (int i = 0; i < 20; ++i) f1.Timer1Timer();
    EXPECT_EQ(w.errors.size(), 1) << "the failed load is told once, not on every tick";
}

}  // namespace
}  // namespace rorizu
