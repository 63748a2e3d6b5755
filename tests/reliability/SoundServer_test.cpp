#include <gtest/gtest.h>

#include <iostream>

#include "Driving.h"
#include "PrivatePulse.h"
#include "TestFiles.h"
#include "platform/GstMediaDevice.h"
#include "playback/Sliders.h"
#include "ui/TickPacer.h"

namespace rorizu::test {
namespace {

// The volume thumb's places: the left end of its track for 0 (and for no volume control at all),
// the right end for the server's 100 %, half way for 50 %.
constexpr int kThumbAtSilence = VolumeSliderGeometry::kTrackLeft + 1;
constexpr int kThumbAtFull = kThumbAtSilence + VolumeSliderGeometry::kTravel;
constexpr int kThumbAtHalf = kThumbAtSilence + VolumeSliderGeometry::kTravel / 2;

int VolumeThumb(WindowFixture& w)
{
    return w.form1().Image10->x();
}

// Whether ALSA's default device opens with no PulseAudio server: on this machine ALSA's default
// leads to PulseAudio only while a server runs (the pulse plugin's load-if-running hook), so with
// the server gone the player has no output at all, unless the machine has a sound card. Asked
// through GStreamer's own ALSA sink, as the player asks it.
bool AlsaPlaysWithoutServer()
{
    return RunQuietly("gst-launch-1.0 -q audiotestsrc num-buffers=2 ! alsasink");
}

TEST(SoundServer, KilledWhilePlayingGivesOneErrorAndPlaysAgainOnceBack)
{
    TempDir dir;
    PrivatePulse pulse(dir.path() / "pulse");
    ASSERT_TRUE(pulse.Start()) << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());
    const std::string track = WriteToneWav(dir, "long.wav", 20000);

    WindowFixture w(true);
    ASSERT_TRUE(PumpUntil([&] { return w.app->platform.volume->HasVolumeControl(); }, kBoundMs));
    ASSERT_TRUE(pulse.SetSinkVolume("50%"));
    ASSERT_TRUE(PumpUntil([&] { return VolumeThumb(w) == kThumbAtHalf; }, kBoundMs)) << VolumeThumb(w);
    OpenFile(w, track);
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 300; }, kBoundMs));

    TickCounter counter(w);
    ASSERT_TRUE(pulse.Kill());
    ASSERT_TRUE(PumpUntil([&] { return !w.errors.isEmpty(); }, kBoundMs)) << "the break was told";
    const int ticksAtError = counter.ticks();
    std::cout << "    error box: " << w.errors[0].toStdString() << "\n";
    EXPECT_FALSE(w.errors[0].trimmed().isEmpty());
    EXPECT_TRUE(w.errors[0].startsWith(QStringLiteral("The sound output stopped: "))) << Joined(w.errors);

    // Ticks go on, the volume reads 0 with nobody to ask, and the break is not told again.
    Pump(2 * TickPacer::kIdleIntervalMs + 500);
    EXPECT_GE(counter.ticks(), ticksAtError + 2) << "the tick still runs, at the pace of a player at rest";
    EXPECT_EQ(w.errors.size(), 1) << Joined(w.errors);
    EXPECT_EQ(VolumeThumb(w), kThumbAtSilence);
    EXPECT_NE(Device(w).Mode(), MediaMode::Playing);
    const std::int32_t brokeAt = w.app->store.Position();
    EXPECT_GT(brokeAt, 0) << "the position where it broke stays";

    // Handlers still run: the Stop button rewinds.
    QTest::mouseClick(w.form1().BitBtn2, Qt::LeftButton);
    EXPECT_EQ(w.app->store.Position(), 0);
    EXPECT_EQ(Device(w).Mode(), MediaMode::Stopped);

    // The server comes back: without a restart of the player the volume follows it again, and Play
    // plays.
    ASSERT_TRUE(pulse.Start());
    ASSERT_TRUE(PumpUntil([&] { return w.app->platform.volume->HasVolumeControl(); }, kBoundMs));
    ASSERT_TRUE(pulse.SetSinkVolume("100%"));
    EXPECT_TRUE(PumpUntil([&] { return VolumeThumb(w) == kThumbAtFull; }, kBoundMs)) << VolumeThumb(w);
    ASSERT_TRUE(pulse.SetSinkVolume("50%"));
    EXPECT_TRUE(PumpUntil([&] { return VolumeThumb(w) == kThumbAtHalf; }, kBoundMs)) << VolumeThumb(w);
    const int errorsBeforePlay = static_cast<int>(w.errors.size());
    QTest::mouseClick(w.form1().BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, track) && Device(w).Position() > 300; }, kBoundMs));
    EXPECT_EQ(w.errors.size(), errorsBeforePlay) << Joined(w.errors);
    EXPECT_TRUE(PumpUntil([&] { return w.app->store.Position() > 300; }, kBoundMs)) << "the store follows";
}

TEST(SoundServer, KilledWhilePlayingTheNextTrackPlaysOnceBack)
{
    TempDir dir;
    PrivatePulse pulse(dir.path() / "pulse");
    ASSERT_TRUE(pulse.Start()) << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());
    const std::string first = WriteToneWav(dir, "first.wav", 20000, 330);
    const std::string second = WriteToneWav(dir, "second.wav", 20000, 550);

    WindowFixture w(true);
    w.form1().FormDropFiles({first, second});
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 300; }, kBoundMs));

    ASSERT_TRUE(pulse.Kill());
    ASSERT_TRUE(PumpUntil([&] { return !w.errors.isEmpty(); }, kBoundMs));
    Pump(800);
    EXPECT_EQ(w.errors.size(), 1) << Joined(w.errors);

    ASSERT_TRUE(pulse.Start());
    // The To-end button: the next tick loads the next entry and plays it on the new server.
    QTest::mouseClick(w.form1().BitBtn7, Qt::LeftButton);
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, second) && Device(w).Position() > 300; }, kBoundMs));
    EXPECT_EQ(w.errors.size(), 1) << Joined(w.errors);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1);
}

TEST(SoundServer, NoServerAtStartTheThumbRestsAtZeroAndPlayingSaysWhy)
{
    TempDir dir;
    PrivatePulse pulse(dir.path() / "pulse");
    // Where a server will be, with nobody listening yet.
    ScopedEnv server("PULSE_SERVER", pulse.server());
    if (AlsaPlaysWithoutServer()) GTEST_SKIP() << "ALSA has a device of its own here, so the player rightly plays";

    WindowFixture w(true);
    EXPECT_FALSE(w.app->platform.volume->HasVolumeControl());
    EXPECT_EQ(VolumeThumb(w), 7) << "the thumb's place for 0";
    Pump(300);
    EXPECT_EQ(VolumeThumb(w), 7);
    EXPECT_TRUE(w.errors.isEmpty()) << "starting is no error: " << Joined(w.errors);

    OpenFile(w, Fixture("tone.wav"));
    ASSERT_EQ(w.errors.size(), 1) << Joined(w.errors);
    std::cout << "    error box: " << w.errors[0].toStdString() << "\n";
    EXPECT_TRUE(w.errors[0].contains(QStringLiteral("sound"), Qt::CaseInsensitive)) << w.errors[0].toStdString();
    EXPECT_EQ(w.app->playlist.Count(), 0);
    Pump(600);
    EXPECT_EQ(w.errors.size(), 1) << "told once: " << Joined(w.errors);

    // A server that turns up later is found without a restart.
    ASSERT_TRUE(pulse.Start());
    ASSERT_TRUE(pulse.SetSinkVolume("50%"));
    EXPECT_TRUE(PumpUntil([&] { return VolumeThumb(w) == kThumbAtHalf; }, kBoundMs)) << VolumeThumb(w);
    OpenFile(w, Fixture("tone.wav"));
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, Fixture("tone.wav")) && Device(w).Position() > 0; }, kBoundMs));
    EXPECT_EQ(w.errors.size(), 1) << Joined(w.errors);
}

// The sound server dies while the first of three entries plays and nothing else can play sound:
// the advance tells that once and stops at the next entry instead of trying every one; once the
// server is back, Play plays that entry.
TEST(SoundServer, NoOutputStopsTheAdvanceAfterOneErrorAndPlayTriesAgain)
{
    TempDir dir;
    PrivatePulse pulse(dir.path() / "pulse");
    ScopedEnv server("PULSE_SERVER", pulse.server());
    if (AlsaPlaysWithoutServer()) GTEST_SKIP() << "ALSA has a device of its own here: there is always an output";
    ASSERT_TRUE(pulse.Start()) << "no PulseAudio server could be started here";
    const std::string first = WriteToneWav(dir, "first.wav", 20000, 330);
    const std::string second = WriteToneWav(dir, "second.wav", 20000, 440);
    const std::string third = WriteToneWav(dir, "third.wav", 20000, 550);

    WindowFixture w(true);
    w.form1().FormDropFiles({first, second, third});
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 300; }, kBoundMs));

    ASSERT_TRUE(pulse.Kill());
    ASSERT_TRUE(PumpUntil([&] { return !w.errors.isEmpty(); }, kBoundMs)) << "the break was told";
    const int errorsAtBreak = static_cast<int>(w.errors.size());
    // To the end of the first entry: the advance meets no output at the second.
    QTest::mouseClick(w.form1().BitBtn7, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return w.errors.size() > errorsAtBreak; }, kBoundMs));
    Pump(2 * TickPacer::kIdleIntervalMs + 500);
    EXPECT_EQ(w.errors.size(), errorsAtBreak + 1) << Joined(w.errors);
    EXPECT_TRUE(w.errors.last().contains(QStringLiteral("No sound output"))) << Joined(w.errors);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1) << "the advance stopped at the second entry";
    EXPECT_EQ(Device(w).FileName(), second);

    ASSERT_TRUE(pulse.Start());
    const int errorsBeforePlay = static_cast<int>(w.errors.size());
    QTest::mouseClick(w.form1().BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, second) && Device(w).Position() > 300; }, kBoundMs));
    EXPECT_EQ(w.errors.size(), errorsBeforePlay) << Joined(w.errors);
    EXPECT_EQ(w.app->playlist.ItemIndex(), 1);
}

// With no server and no card the device says the output is what failed.
TEST(SoundServer, NoOutputAtAllIsTheOutputsFailureNotTheFiles)
{
    TempDir dir;
    PrivatePulse pulse(dir.path() / "pulse");
    ScopedEnv server("PULSE_SERVER", pulse.server());
    if (AlsaPlaysWithoutServer()) GTEST_SKIP() << "ALSA has a device of its own here: there is always an output";
    GstMediaDevice device;
    device.SetFileName(Fixture("tone.wav"));
    try {
        device.Open();
        ADD_FAILURE() << "opened with no output";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.Kind(), DeviceErrorKind::Output) << error.what();
    }
}

}  // namespace
}  // namespace rorizu::test
