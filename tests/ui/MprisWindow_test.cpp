#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>

#include "WindowDriving.h"
#include "app/Mpris.h"

// What the window's own buttons and the tick change reaches the desktop's media controls: the
// player's MPRIS object published on the test set-up's private session bus, watched from outside by
// gdbus, as a panel applet watches it.

namespace rorizu {
namespace {

using test::PumpUntil;
using test::WindowFixture;

// gdbus watching everything the player's name sends.
class BusWatch {
public:
    BusWatch()
    {
        watch_.setProcessChannelMode(QProcess::MergedChannels);
        watch_.start(QStringLiteral("gdbus"),
                     {QStringLiteral("monitor"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      QStringLiteral("org.mpris.MediaPlayer2.rorizu")});
    }
    ~BusWatch()
    {
        watch_.kill();
        watch_.waitForFinished(5000);
    }
    bool Started()
    {
        return PumpUntil([&] { return Seen(QStringLiteral("Monitoring")); }, 10000);
    }
    bool Seen(const QString& text)
    {
        out_ += QString::fromUtf8(watch_.readAll());
        return out_.contains(text);
    }
    std::string Text() const { return out_.toStdString(); }

private:
    QProcess watch_;
    QString out_;
};

TEST(MprisWindow, WhatTheWindowsButtonsChangeIsToldAndAJumpIsASeek)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    MprisService mpris(*w.app);
    ASSERT_TRUE(mpris.Publish());
    BusWatch watch;
    ASSERT_TRUE(watch.Started()) << watch.Text();

    test::OpenThroughDialog(w, "/m/a.wav", test::FakeMediaDevice::Medium{60000});
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("'PlaybackStatus': <'Playing'>")); }, 10000))
        << watch.Text();
    EXPECT_TRUE(watch.Seen(QStringLiteral("'xesam:title': <'a.wav'>"))) << watch.Text();
    EXPECT_TRUE(watch.Seen(QStringLiteral("'mpris:length': <int64 60000000>"))) << watch.Text();

    // The Pause button: told as Paused. Play: Playing again.
    QTest::mouseClick(f1.BitBtn3, Qt::LeftButton, {}, f1.BitBtn3->rect().center());
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("'PlaybackStatus': <'Paused'>")); }, 10000))
        << watch.Text();
    QTest::mouseClick(f1.BitBtn1, Qt::LeftButton, {}, f1.BitBtn1->rect().center());
    PumpUntil([] { return false; }, 300);

    // Played on for 20 s, then To start: the position jumped back within the track, a seek.
    w.device->Advance(20000);
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(watch.Seen(QStringLiteral("Seeked (int64 0,)")));
    QTest::mouseClick(f1.BitBtn6, Qt::LeftButton, {}, f1.BitBtn6->rect().center());
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("Player.Seeked (int64 0,)")); }, 10000))
        << watch.Text();

    // A volume set from outside is told, as the slider shows it.
    w.volume->value = 0x80008000u;
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("'Volume': <0.5")); }, 10000)) << watch.Text();
}

}  // namespace
}  // namespace rorizu
