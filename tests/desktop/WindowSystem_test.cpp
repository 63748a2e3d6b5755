#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "PlayerProcess.h"

// Which window system the real player starts on: Wayland where there is no X server (a headless
// Weston of the test's own), and a plain word and status 1 where there is no display at all.

namespace rorizu {
namespace {

using test::Mpris;
using test::PumpUntil;

// The player's environment with no display of any kind and no platform chosen.
QProcessEnvironment WithoutADisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QLatin1String(name));
    return env;
}

TEST(WindowSystem, WithNoDisplayAtAllOneLineSaysSoAndTheStatusIsOne)
{
    QProcess player;
    player.setProcessEnvironment(WithoutADisplay());
    player.start(test::PlayerBinary(), {test::Fixture(QStringLiteral("tone.wav"))});
    ASSERT_TRUE(player.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << "no abort: " << err.toStdString();
    EXPECT_EQ(player.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("rorizu: no display"))) << err.toStdString();
    EXPECT_FALSE(test::OnBus(test::kMprisService));
}

TEST(WindowSystem, WithOnlyAWaylandCompositorThePlayerStartsOnItAndPlaysQuietly)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess weston;
    QProcessEnvironment westonEnv = WithoutADisplay();
    westonEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    weston.setProcessEnvironment(westonEnv);
    weston.setProcessChannelMode(QProcess::MergedChannels);
    weston.start(QStringLiteral("weston"),
                 {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=rorizu-test"),
                  QStringLiteral("--width=640"), QStringLiteral("--height=480"), QStringLiteral("--idle-time=0")});
    ASSERT_TRUE(weston.waitForStarted()) << "Debian's weston";
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(runtime.filePath(QStringLiteral("rorizu-test"))); }, 20000))
        << weston.readAll().toStdString();

    QProcess player;
    QProcessEnvironment env = westonEnv;
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("rorizu-test"));
    player.setProcessEnvironment(env);
    player.start(test::PlayerBinary(), {test::Fixture(QStringLiteral("sixty.mp3"))});
    Mpris mpris;
    EXPECT_TRUE(PumpUntil([&] { return mpris.Status() == QStringLiteral("Playing") || !player.state(); }, 30000))
        << QString::fromLocal8Bit(player.readAllStandardError()).toStdString();
    // A while of playing and ticking: the window's placement, which Wayland refuses, says nothing.
    PumpUntil([] { return false; }, 2000);
    EXPECT_EQ(mpris.Status(), QStringLiteral("Playing"));
    mpris.Call(QStringLiteral("Quit"), {}, test::kRoot);
    ASSERT_TRUE(player.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(player.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    weston.terminate();
    weston.waitForFinished(10000);
}

}  // namespace
}  // namespace rorizu
