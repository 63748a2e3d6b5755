#include <gtest/gtest.h>

#include <gst/gst.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "MonitorRecorder.h"
#include "PrivatePulse.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"

// What only the GStreamer device can get wrong: paths that look like URIs, files that would block,
// and a sound output that is missing or goes away.

namespace rorizu {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::FixturesDir;
using test::ScopedEnv;
using test::TempDir;
using test::WaitUntil;

TEST(GstMediaDevice, PathsAreFileNamesEvenWhenTheyLookLikeUris)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string names[] = {
        "song #1?.wav",
        "100%25 done.wav",
        "\xcf\xe5\xf1\xed\xff.wav",  // "Песня" in Windows-1251: not UTF-8
        "file:tone.wav",
    };
    GstMediaDevice device;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path path = dir.path() / name;
        fs::copy_file(fs::path(FixturesDir()) / "tone.wav", path);
        device.SetFileName(path.string());
        ASSERT_NO_THROW(device.Open());
        EXPECT_EQ(device.Length(), 3000);
    }
    // Taken as a path, these name files that do not exist; taken as URIs, they would reach out.
    for (const char* uri : {"http://127.0.0.1:9/song.mp3", "file:///etc/hostname"}) {
        SCOPED_TRACE(uri);
        device.SetFileName(uri);
        EXPECT_THROW(device.Open(), EMCIDeviceError);
        EXPECT_FALSE(device.IsOpen());
    }
}

TEST(GstMediaDevice, FifoIsAnOpenErrorNotAHang)
{
    TempDir dir;
    const fs::path fifo = dir.path() / "pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    GstMediaDevice device;
    device.SetFileName(fifo.string());
    try {
        device.Open();
        ADD_FAILURE() << "opened a FIFO";
    } catch (const EMCIDeviceError& e) {
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_FALSE(device.IsOpen());
}

// Whether ALSA's default device opens here, in which case the device rightly plays through it.
bool AlsaDeviceOpens()
{
    if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
    GstElement* raw = gst_element_factory_make("alsasink", nullptr);
    if (!raw) return false;
    std::unique_ptr<GstElement, void (*)(gpointer)> sink(GST_ELEMENT(gst_object_ref_sink(raw)), gst_object_unref);
    const bool opens = gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return opens;
}

TEST(GstMediaDevice, NoSoundOutputIsAClearErrorNotSilence)
{
    TempDir dir;
    ScopedEnv server("PULSE_SERVER", "unix:" + (dir.path() / "nobody-listens").string());
    // Asked with the server gone, since ALSA's default device may itself lead to PulseAudio.
    if (AlsaDeviceOpens()) GTEST_SKIP() << "ALSA has a device here, so the file rightly plays";
    GstMediaDevice device;
    device.SetFileName(FixturesDir() + "/tone.wav");
    try {
        device.Open();
        ADD_FAILURE() << "opened with no sound output";
    } catch (const EMCIDeviceError& e) {
        EXPECT_NE(std::string(e.what()).find("sound"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.Mode(), MediaMode::NotReady);
}

TEST(GstMediaDevice, SoundServerDyingMidPlayStopsTheDeviceWithOneError)
{
    test::PrivatePulse pulse;
    if (!pulse.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());

    GstMediaDevice device;
    device.SetFileName(FixturesDir() + "/tone.wav");
    ASSERT_NO_THROW(device.Open());
    device.Play();
    ASSERT_TRUE(WaitUntil([&] { return device.Position() >= 200; }));

    pulse.Stop();
    ASSERT_TRUE(WaitUntil([&] { return device.Mode() != MediaMode::Playing; }));
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_TRUE(device.IsOpen());
    const std::int32_t position = device.Position();
    EXPECT_GE(position, 200);
    EXPECT_LE(position, device.Length());
    const std::string broke = device.TakeLastError().value_or("");
    EXPECT_EQ(broke.rfind("The sound output stopped: ", 0), 0u) << "says what broke: " << broke;

    // Handed out once, and the torn-down pipeline posts no more.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(device.Mode(), MediaMode::Stopped);
        EXPECT_EQ(device.Position(), position);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(device.TakeLastError(), std::nullopt);

    // Playing again with the server still gone fails again, once, and raises nothing.
    EXPECT_NO_THROW(device.Play());
    WaitUntil([&] { return device.Mode() != MediaMode::Playing; }, 5s);
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_NE(device.TakeLastError(), std::nullopt);
    EXPECT_EQ(device.TakeLastError(), std::nullopt);
}

// Whether a library whose file name holds `name` is mapped into this process.
bool Loaded(const char* name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) return true;
    }
    return false;
}

// Each format is decoded without libav's GStreamer plugin, whose libraries (libavformat,
// libavfilter and theirs) would take some 20 MiB of the player's memory: MP3 by mpg123, WMA and a
// WMV's sound by the player's own element over libavcodec alone.
TEST(GstMediaDevice, NothingIsDecodedThroughLibavsPlugin)
{
    if (Loaded("libgstlibav")) GTEST_SKIP() << "an earlier test of this process has loaded libav's plugin already";
    GstMediaDevice device;
    for (const char* name : {"cbr.mp3", "tone.wma", "video.wmv"}) {
        SCOPED_TRACE(name);
        device.SetFileName(FixturesDir() + "/" + name);
        ASSERT_NO_THROW(device.Open());
        device.Play();
        ASSERT_TRUE(WaitUntil([&] { return device.Position() > 100; }, 10s));
        EXPECT_FALSE(Loaded("libgstlibav"));
        EXPECT_FALSE(Loaded("libavformat"));
        device.Close();
    }
}

// The end of a medium is told as it happens, so the tick can act without waiting for its next turn;
// by then the device already reads as ended. Detached, nothing more is told.
TEST(GstMediaDevice, TheEndIsToldAsItHappens)
{
    GstMediaDevice device;
    std::atomic<int> told{0};
    device.SetNewsCallback([&] { ++told; });
    device.SetFileName(FixturesDir() + "/short1.wav");
    ASSERT_NO_THROW(device.Open());
    device.Play();
    ASSERT_TRUE(WaitUntil([&] { return told > 0; }, 10s)) << "no news of the end";
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(device.Position(), device.Length());
    EXPECT_EQ(told, 1);

    device.SetNewsCallback({});
    device.Play();
    ASSERT_TRUE(WaitUntil([&] { return device.Mode() == MediaMode::Stopped; }, 10s));
    EXPECT_EQ(told, 1);
    device.Close();
}

// A stop, a seek and a Play, as a seek thumb's press and release make them: the sound must come back
// from the new place. pulsesink's clock reads garbage after a flush made soon after its stream
// started, and a sink slaved to it dropped every sample as late: the position ran on while the
// output stayed silent (most rounds met it on their first seek).
TEST(GstMediaDevice, PlayAfterASeekIsHeard)
{
    // A server of its own: another program's sound on a shared one would be heard as ours.
    test::PrivatePulse pulse;
    if (!pulse.Start()) GTEST_SKIP() << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());

    test::MonitorRecorder recorder;
    if (!recorder.error().empty()) GTEST_SKIP() << "the sound server's output cannot be recorded: " << recorder.error();

    GstMediaDevice device;
    device.SetFileName(FixturesDir() + "/sixty.mp3");
    for (int round = 0; round < 3; ++round) {
        ASSERT_NO_THROW(device.Open());
        device.Play();
        std::this_thread::sleep_for(300ms);
        for (int seek = 0; seek < 3; ++seek) {
            device.Stop();
            // The sound of before the seek must have died away, or it would be taken for the new one.
            ASSERT_TRUE(WaitUntil([&] { return test::Clock::now() - recorder.LastSound() > 150ms; }, 3s));
            const auto played = test::Clock::now();
            device.SetPosition(12000 + seek * 10000);
            device.Play();
            EXPECT_TRUE(recorder.FirstSoundAfter(played, 2s))
                << "round " << round << ", seek " << seek << ": silent while the position reads " << device.Position()
                << " ms";
            std::this_thread::sleep_for(100ms);
        }
        device.Close();
    }
}

}  // namespace
}  // namespace rorizu
