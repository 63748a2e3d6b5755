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
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AsfBytes.h"
#include "BusyCore.h"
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

using test::Fixture;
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
    ASSERT_TRUE(WaitUntil([&] {
        device.Pump();
        return device.Mode() != MediaMode::Playing;
    }));
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_TRUE(device.IsOpen());
    const std::int32_t position = device.Position();
    EXPECT_GE(position, 200);
    EXPECT_LE(position, device.Length());
    const std::string broke = device.TakeLastError().value_or("");
    EXPECT_EQ(broke.rfind("The sound output stopped: ", 0), 0u) << "says what broke: " << broke;

    // Handed out once, and the torn-down pipeline posts no more.
    for (int i = 0; i < 20; ++i) {
        device.Pump();
        EXPECT_EQ(device.Mode(), MediaMode::Stopped);
        EXPECT_EQ(device.Position(), position);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(device.TakeLastError(), std::nullopt);

    // Playing again with the server still gone fails again, once, and raises nothing.
    EXPECT_NO_THROW(device.Play());
    WaitUntil(
        [&] {
            device.Pump();
            return device.Mode() != MediaMode::Playing;
        },
        5s);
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
    for (const char* name : {"cbr.mp3", "tone.wma", "mono-v1.wma", "video.wmv"}) {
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

// A copy of an ASF fixture with fields of its sound's format (its WAVEFORMATEX) set as given.
struct AudioFormatEdit {
    std::size_t field;  // test::AsfAudioField
    std::uint32_t value;
    int width;
};

std::string WithAudioFormat(const TempDir& dir, const std::string& fixture, const std::vector<AudioFormatEdit>& edits)
{
    auto bytes = test::ReadBytes(Fixture(fixture));
    const std::size_t format = test::AsfAudioFormatAt(bytes);
    for (const AudioFormatEdit& edit : edits) test::PutAsfNumber(bytes, format + edit.field, edit.value, edit.width);
    const std::string path = dir / ("damaged-" + fixture);
    test::WriteBytes(path, bytes);
    return path;
}

// A WMA 1 or 2 stream whose header gives what no such stream has is the file's fault, and said so,
// with the value and the file: the player's own decoder refused it once, and GStreamer went on to
// libav's element, which loaded its plug-in and its libraries only to refuse the same header, and
// then asked the user to install the package it came from.
TEST(GstMediaDevice, ADamagedWmaHeaderIsSaidToBeDamaged)
{
    if (Loaded("libgstlibav")) GTEST_SKIP() << "an earlier test of this process has loaded libav's plugin already";
    using namespace test;
    const struct {
        const char* fixture;
        std::vector<AudioFormatEdit> edits;
        std::vector<const char*> says;
    } cases[] = {
        {"tone.wma", {{kChannels, 3, 2}}, {"3 channels"}},
        {"tone.wma", {{kChannels, 0, 2}}, {"0 channels"}},
        {"tone.wma", {{kBlockAlign, 0, 2}}, {"a block alignment of 0"}},
        {"tone.wma", {{kSampleRate, 96000, 4}}, {"a sample rate of 96000 Hz"}},
        {"tone.wma", {{kSampleRate, 0, 4}}, {"a sample rate of 0 Hz"}},
        {"tone.wma", {{kAverageBytesPerSecond, 0, 4}}, {"a bit rate of 0"}},
        {"tone.wma",
         {{kChannels, 3, 2}, {kBlockAlign, 0, 2}, {kSampleRate, 96000, 4}},
         {"3 channels", "a block alignment of 0", "a sample rate of 96000 Hz"}},
        {"mono-v1.wma", {{kChannels, 6, 2}}, {"6 channels"}},
        {"video.wmv", {{kBlockAlign, 0, 2}}, {"a block alignment of 0"}},
    };
    GstMediaDevice device;
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = WithAudioFormat(dir, c.fixture, c.edits);
        SCOPED_TRACE(std::string(c.fixture) + " giving " + c.says.front());
        device.SetFileName(path);
        const auto start = std::chrono::steady_clock::now();
        std::string message;
        try {
            device.Open();
            ADD_FAILURE() << "opened";
        } catch (const EMCIDeviceError& error) {
            message = error.what();
            EXPECT_EQ(error.Kind(), DeviceErrorKind::Medium);
        }
        std::cout
            << "    "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
            << " ms: " << message << "\n";
        EXPECT_FALSE(device.IsOpen());
        EXPECT_EQ(message.rfind("The WMA header is damaged", 0), 0u) << message;
        for (const char* value : c.says) EXPECT_NE(message.find(value), std::string::npos) << message;
        EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << "names the file: " << message;
        for (const char* wrong : {"plug-in", "Missing", "Debian package"})
            EXPECT_EQ(message.find(wrong), std::string::npos) << message;
        EXPECT_FALSE(Loaded("libgstlibav"));
        EXPECT_FALSE(Loaded("libavformat"));
    }
    // And the files that are not damaged still play.
    for (const char* name : {"tone.wma", "mono-v1.wma"}) {
        SCOPED_TRACE(name);
        device.SetFileName(Fixture(name));
        ASSERT_NO_THROW(device.Open());
        EXPECT_NEAR(device.Length(), 3000, 100);
    }
    EXPECT_FALSE(Loaded("libgstlibav"));
}

// A file whose demuxer gives up at its header fails the open with the demuxer's reason, also on a
// machine too busy to let decodebin finish trying the demuxer before the demuxer's own thread fails
// (decodebin then drops the demuxer's error, and the open waited out its bound with no reason).
TEST(GstMediaDevice, ADemuxerThatGivesUpFailsTheOpenWithItsReasonOnABusyMachine)
{
    using namespace test;
    TempDir dir;
    std::vector<char> bytes = ReadBytes(Fixture("tone.wma"));
    // The audio stream's type GUID, 24 bytes into its stream properties object: no stream is left.
    bytes.at(AsfAudioFormatAt(bytes) - 78 + 24) = static_cast<char>(0x80);
    const std::string damaged = dir / "damaged.wma";
    WriteBytes(damaged, bytes);
    GstMediaDevice device;
    BusyCore busy;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        device.SetFileName(Fixture("tone.wma"));
        ASSERT_NO_THROW(device.Open());
        device.Play();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // After a file that plays, and after one that failed.
        for (int again = 0; again < 2; ++again) {
            device.SetFileName(damaged);
            std::string message;
            try {
                device.Open();
                ADD_FAILURE() << "opened";
            } catch (const EMCIDeviceError& error) {
                message = error.what();
            }
            EXPECT_EQ(message, "Could not demultiplex stream: \"" + damaged + "\"");
        }
    }
}

// WMA Pro is not the player's decoder's to take, damaged or not: the stream goes on to the decoder
// GStreamer has for it (libav's), as it always did. Here a WMA 2 stream labelled WMA Pro.
TEST(GstMediaDevice, OtherKindsOfWmaAreLeftToGStreamersDecoders)
{
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    if (GstElementFactory* pro = gst_element_factory_find("avdec_wmapro")) {
        gst_object_unref(pro);
    } else {
        GTEST_SKIP() << "no WMA Pro decoder is installed";
    }
    TempDir dir;
    const std::string path = WithAudioFormat(dir, "tone.wma", {{test::kFormatTag, 0x162, 2}});
    GstMediaDevice device;
    device.SetFileName(path);
    std::string message;
    try {
        device.Open();
    } catch (const EMCIDeviceError& error) {
        message = error.what();
    }
    std::cout << "    " << (message.empty() ? "opened" : message) << "\n";
    EXPECT_EQ(message.find("WMA header is damaged"), std::string::npos) << message;
    EXPECT_TRUE(Loaded("libgstlibav")) << "libav's WMA Pro decoder was asked";
}

// The end of a medium is told as it happens, so the tick can act without waiting for its next turn;
// by then the device's next Pump finds it ended. Detached, nothing more is told.
TEST(GstMediaDevice, TheEndIsToldAsItHappens)
{
    GstMediaDevice device;
    std::atomic<int> told{0};
    device.SetNewsCallback([&] { ++told; });
    device.SetFileName(FixturesDir() + "/short1.wav");
    ASSERT_NO_THROW(device.Open());
    device.Play();
    ASSERT_TRUE(WaitUntil([&] { return told > 0; }, 10s)) << "no news of the end";
    device.Pump();
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(device.Position(), device.Length());
    EXPECT_EQ(told, 1);

    device.SetNewsCallback({});
    device.Play();
    ASSERT_TRUE(WaitUntil(
        [&] {
            device.Pump();
            return device.Mode() == MediaMode::Stopped;
        },
        10s));
    EXPECT_EQ(told, 1);
    device.Close();
}

// What the device reads, in the order a reader chose. Its position is the one read that follows
// the clock.
struct DeviceView {
    MediaMode mode = MediaMode::NotReady;
    std::string fileName;
    std::int32_t length = 0;
    std::string queued;
    std::int32_t position = 0;
};

DeviceView ReadTheFileFirst(MediaDevice& device)
{
    DeviceView v;
    v.fileName = device.FileName();
    v.length = device.Length();
    v.queued = device.QueuedNext();
    v.position = device.Position();
    v.mode = device.Mode();
    return v;
}

DeviceView ReadTheModeFirst(MediaDevice& device)
{
    DeviceView v;
    v.mode = device.Mode();
    v.position = device.Position();
    v.queued = device.QueuedNext();
    v.length = device.Length();
    v.fileName = device.FileName();
    return v;
}

// The news of an end, or of the next file gone into, changes what the device reads only at a Pump:
// before it, every read in any order shows the file as it was; after it, every read in any order
// shows the news. (The reads took the news in themselves before: the file read first was the old
// one, the mode read first then took the device into the next, and the same tick saw both.)
TEST(GstMediaDevice, ReadsShowWhatTheLastPumpTookInWhateverTheirOrder)
{
    const struct {
        const char* what;
        const char* file;
        const char* next;  // queued for the gapless advance; none: the file ends
    } cases[] = {
        {"the end of a file", "short1.wav", nullptr},
        {"the next file gone into", "tone.wav", "short1.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GstMediaDevice device;
        std::atomic<int> told{0};
        device.SetNewsCallback([&] { ++told; });
        device.SetFileName(Fixture(c.file));
        ASSERT_NO_THROW(device.Open());
        const std::int32_t length = device.Length();
        // As the contract's gapless tests do: far enough from the end that the next is queued in time.
        const std::int32_t from = c.next ? length - 2500 : 0;
        device.SetPosition(from);
        if (c.next) device.QueueNext(Fixture(c.next));
        device.Play();
        device.Pump();
        ASSERT_EQ(device.Mode(), MediaMode::Playing);
        ASSERT_TRUE(WaitUntil([&] { return told > 0; }, 20s)) << "no news";

        // Not taken in yet: the file as it was, playing, however the reads are ordered and however
        // long the pipeline has gone on meanwhile.
        const DeviceView first = ReadTheFileFirst(device);
        std::this_thread::sleep_for(300ms);
        const DeviceView second = ReadTheModeFirst(device);
        for (const DeviceView& v : {first, second}) {
            EXPECT_EQ(v.mode, MediaMode::Playing);
            EXPECT_EQ(v.fileName, Fixture(c.file));
            EXPECT_EQ(v.length, length);
            EXPECT_EQ(v.queued, c.next ? Fixture(c.next) : "");
            EXPECT_GE(v.position, from) << "counted in the file as it was";
            EXPECT_LE(v.position, length);
        }

        device.Pump();
        const DeviceView a = ReadTheFileFirst(device);
        const DeviceView b = ReadTheModeFirst(device);
        const std::string wentOn = device.TakeWentOn();
        EXPECT_EQ(a.mode, b.mode);
        EXPECT_EQ(a.fileName, b.fileName);
        EXPECT_EQ(a.length, b.length);
        EXPECT_EQ(a.queued, b.queued);
        EXPECT_EQ(a.queued, "");
        if (c.next) {
            EXPECT_EQ(wentOn, Fixture(c.next));
            EXPECT_EQ(a.mode, MediaMode::Playing);
            EXPECT_EQ(a.fileName, Fixture(c.next));
            EXPECT_LE(a.position, b.position);
            EXPECT_LT(b.position, 1500) << "counted from the start of the next file";
        } else {
            EXPECT_EQ(wentOn, "");
            EXPECT_EQ(a.mode, MediaMode::Stopped);
            EXPECT_EQ(a.fileName, Fixture(c.file));
            EXPECT_EQ(a.position, length);
            EXPECT_EQ(b.position, length);
        }
        // Read again without a Pump, nothing has moved on but the clock.
        EXPECT_EQ(device.TakeWentOn(), "") << "told once";
        EXPECT_EQ(ReadTheModeFirst(device).fileName, a.fileName);
        EXPECT_EQ(device.Mode(), a.mode);
        device.Close();
    }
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
