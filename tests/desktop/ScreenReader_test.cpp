#include <gtest/gtest.h>

#include <QProcess>

#include "PlayerProcess.h"

// The player as a screen reader meets it: the real player on an X server of its own, over the
// AT-SPI accessibility bus started on the test's own session bus, read and set through pyatspi
// (tests/desktop/screen_reader.py), as Orca reads and sets it.

namespace rorizu {
namespace {

TEST(ScreenReader, BothSlidersAreReadAndSetAndTheListShowsItsEntries)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(
        QStringLiteral("/usr/bin/python3"),
        {QString::fromStdString((test::ScriptsDir().parent_path() / "tests/desktop/screen_reader.py").string()),
         test::PlayerBinary(), QString::fromStdString(test::FixturesDir())});
    ASSERT_TRUE(script.waitForStarted()) << "python3 with pyatspi (python3-pyatspi), Xvfb and at-spi2-core";
    ASSERT_TRUE(script.waitForFinished(240000));
    const std::string out = script.readAll().toStdString();
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(script.exitCode(), 0) << out;
}

}  // namespace
}  // namespace rorizu
