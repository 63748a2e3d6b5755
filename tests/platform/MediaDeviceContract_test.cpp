#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeMediaDevice.h"
#include "TestKit.h"
#include "platform/CueTrackDevice.h"
#include "platform/GstMediaDevice.h"

// One contract, two devices: what the player's rules rely on holds for the GStreamer device on real
// files and the real sound server, and for the fake the rule tests run on.

namespace rorizu {
namespace {

using namespace std::chrono_literals;

using test::Fixture;
using test::FixturesDir;

// The MP3 lengths as ffmpeg decodes them (recorded by make-fixtures.sh).
std::map<std::string, std::int32_t> Mp3Lengths()
{
    std::map<std::string, std::int32_t> lengths;
    std::ifstream in(Fixture("mp3-reference.txt"));
    std::string name;
    std::int64_t frames = 0, samples = 0, rate = 0;
    while (in >> name >> frames >> samples >> rate) {
        lengths[name] = static_cast<std::int32_t>(samples * 1000 / rate);
    }
    return lengths;
}

struct Medium {
    std::string name;
    std::int32_t length = 0;  // as the source was made, or as counted by another parser
    std::int32_t over = 0;    // what the format may add on top: whole codec frames or packets
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Files in the shapes real collections hold, made by other encoders (scripts/fixtures/realfiles.sh),
// with their true lengths: NAME MILLISECONDS OVER.
std::vector<Medium> RealFileMedia()
{
    std::vector<Medium> media;
    std::ifstream in(Fixture("realfiles-reference.txt"));
    Medium m;
    while (in >> m.name >> m.length >> m.over) media.push_back(m);
    return media;
}

// In an order where a video is followed by a sound file, so a reused device shows it forgets the picture.
std::vector<Medium> Media()
{
    auto mp3 = Mp3Lengths();
    std::vector<Medium> media{
        {"tone.wav", 3000, 0},
        // WMA: the decoder's frame of delay is cut, and the encoder keeps less than a frame (46 ms)
        // of the sound's end; ASF rounds up to its packets.
        {"video.wmv", 4954, 106, 320, 240},
        {"cbr.mp3", mp3["cbr.mp3"], 0},
        {"notes.mid", 4000, 0},
        {"vbr.mp3", mp3["vbr.mp3"], 0},
        {"tone.wma", 2954, 46},
        {"vbr-xing.mp3", mp3["vbr-xing.mp3"], 27},  // xingmux counts its own header frame
        {"short1.wav", 1000, 0},
        // LAME's own Info frame: the encoder's delay and padding are cut, 3.030 s of frames play 3.000 s.
        {"gapless1.mp3", 3000, 0},
        // The formats of other players' libraries, each made from tone.wav's 3 s.
        {"tone.flac", 3000, 0},
        {"tone.ogg", 3000, 0},
        {"tone.opus", 3000, 0},
        {"tone.m4a", 3000, 0},
    };
    for (Medium& m : RealFileMedia()) media.push_back(std::move(m));
    return media;
}

// The real device, on the sound server in the environment. Time passes by itself; waits are bounded
// generously because a null sink can hold a new stream back for over a second.
class GstHarness {
public:
    GstHarness() = default;
    MediaDevice& device() { return device_; }
    // Each wait ends as a tick begins: with the device's Pump.
    void Wait(std::chrono::milliseconds time)
    {
        std::this_thread::sleep_for(time);
        device_.Pump();
    }
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 20s)
    {
        return test::WaitUntil(
            [&] {
                device_.Pump();
                return done();
            },
            bound);
    }

protected:
    explicit GstHarness(std::vector<std::string> outputs) : device_(std::move(outputs)) {}

private:
    GstMediaDevice device_;
};

// The same device with its sound going to a sink that keeps time by the clock and plays nowhere,
// as GStreamer's own player tests run: the contract holds on a machine without a sound server.
class GstFakeSinkHarness : public GstHarness {
public:
    GstFakeSinkHarness() : GstHarness({"fakesink sync=true"}) {}
};

// The device the player runs on: CUE tracks over the real one, every plain path handed through.
class CueTrackHarness {
public:
    CueTrackHarness() : device_(std::make_unique<GstMediaDevice>()) {}
    MediaDevice& device() { return device_; }
    void Wait(std::chrono::milliseconds time)
    {
        std::this_thread::sleep_for(time);
        device_.Pump();
    }
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 20s)
    {
        return test::WaitUntil(
            [&] {
                device_.Pump();
                return done();
            },
            bound);
    }

private:
    CueTrackDevice device_;
};

// The fake, knowing the same files under the same names with the same lengths. Time passes only
// when the harness advances its clock.
class FakeHarness {
public:
    FakeHarness()
    {
        for (const Medium& m : Media()) device_.AddMedium(Fixture(m.name), {m.length, m.width, m.height});
    }
    MediaDevice& device() { return device_; }
    void Wait(std::chrono::milliseconds time)
    {
        device_.Advance(static_cast<std::int32_t>(time.count()));
        device_.Pump();
    }
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 20s)
    {
        for (std::chrono::milliseconds t{0}; t <= bound; t += 10ms) {
            device_.Pump();
            if (done()) return true;
            device_.Advance(10);
        }
        return false;
    }

private:
    test::FakeMediaDevice device_;
};

// The gapless advance. The next file is queued well before the end of the one playing (a device may
// read the whole of a short file ahead), then the end is played through.
struct GoneOn {
    std::string path;                              // what TakeWentOn handed out, once
    std::chrono::steady_clock::time_point played;  // when Play was asked, from the file's last 2.5 s
};

template <class Harness>
class MediaDeviceContract : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(std::ifstream(Fixture("tone.wav")).good())
            << "no test media in " << FixturesDir() << ": run scripts/make-fixtures.sh on it";
        ASSERT_FALSE(RealFileMedia().empty()) << "no realfiles-reference.txt in " << FixturesDir();
    }

    MediaDevice& device() { return harness.device(); }

    void OpenFixture(const std::string& name)
    {
        device().SetFileName(Fixture(name));
        device().Open();
    }

    Medium Find(const std::string& name)
    {
        for (const Medium& m : Media()) {
            if (m.name == name) return m;
        }
        ADD_FAILURE() << "no medium " << name;
        return {};
    }

    bool PlaysOnTo(std::int32_t ms)
    {
        return harness.WaitUntil([&] { return device().Position() >= ms; });
    }

    bool RunsToItsEnd()
    {
        return harness.WaitUntil([&] { return device().Mode() != MediaMode::Playing; });
    }

    // Plays `from` from 2.5 s before its end with `queued` queued, until the device has gone on or
    // stopped.
    GoneOn PlayThroughTheEnd(const std::string& from, const std::string& queued)
    {
        OpenFixture(from);
        // Not nearer: a device may read what is left to the end at once, before the queue is there.
        device().SetPosition(device().Length() - 2500);
        if (!queued.empty()) device().QueueNext(Fixture(queued));
        GoneOn gone;
        gone.played = std::chrono::steady_clock::now();
        device().Play();
        harness.WaitUntil([&] {
            gone.path = device().TakeWentOn();
            return !gone.path.empty() || device().Mode() != MediaMode::Playing;
        });
        return gone;
    }

    Harness harness;
};

using Harnesses = ::testing::Types<GstHarness, GstFakeSinkHarness, CueTrackHarness, FakeHarness>;
class HarnessNames {
public:
    template <class T>
    static std::string GetName(int)
    {
        if (std::is_same_v<T, GstHarness>) return "Gst";
        if (std::is_same_v<T, GstFakeSinkHarness>) return "GstOnFakeSink";
        if (std::is_same_v<T, CueTrackHarness>) return "CueTrackOverGst";
        return "Fake";
    }
};
TYPED_TEST_SUITE(MediaDeviceContract, Harnesses, HarnessNames);

void ExpectClosed(MediaDevice& device)
{
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.Mode(), MediaMode::NotReady);
    EXPECT_EQ(device.Position(), 0);

    const std::pair<const char*, std::function<void()>> operations[] = {
        {"Play", [&] { device.Play(); }},     {"Stop", [&] { device.Stop(); }},
        {"Pause", [&] { device.Pause(); }},   {"SetPosition", [&] { device.SetPosition(500); }},
        {"Length", [&] { device.Length(); }},
    };
    for (const auto& [name, operation] : operations) {
        try {
            operation();
            ADD_FAILURE() << name << " raised nothing on a closed device";
        } catch (const EMCIDeviceError& e) {
            EXPECT_STREQ(e.what(), kNoDeviceOpen) << name;
        }
    }

    DisplayRect rect{1, 2, 3, 4};
    device.GetDisplayRect(rect);
    EXPECT_EQ(rect, (DisplayRect{1, 2, 3, 4}));
    EXPECT_NO_THROW(device.SetDisplayRect({0, 0, 38, 29}));
    EXPECT_NO_THROW(device.Close());
}

TYPED_TEST(MediaDeviceContract, ClosedDeviceRaisesNoDeviceOpenAndReadsZero)
{
    {
        SCOPED_TRACE("never opened");
        ExpectClosed(this->device());
    }
    this->OpenFixture("tone.wav");
    this->device().Play();
    this->device().Close();
    {
        SCOPED_TRACE("closed while playing");
        ExpectClosed(this->device());
    }
}

TYPED_TEST(MediaDeviceContract, OpensEveryFormatWithItsLengthAndPicture)
{
    for (const Medium& m : Media()) {
        SCOPED_TRACE(m.name);
        ASSERT_NO_THROW(this->OpenFixture(m.name));
        EXPECT_TRUE(this->device().IsOpen());
        EXPECT_EQ(this->device().Mode(), MediaMode::Stopped);
        EXPECT_EQ(this->device().Position(), 0);
        const std::int32_t length = this->device().Length();
        EXPECT_GE(length, m.length);
        EXPECT_LE(length, m.length + m.over);

        DisplayRect rect{7, 7, 7, 7};
        this->device().GetDisplayRect(rect);
        if (m.width > 0) {
            EXPECT_EQ(rect, (DisplayRect{0, 0, m.width, m.height}));
        } else {
            EXPECT_EQ(rect, (DisplayRect{7, 7, 7, 7})) << "a sound file has no picture";
        }
    }
}

TYPED_TEST(MediaDeviceContract, FailedOpenRaisesTheReasonAndLeavesTheDeviceClosed)
{
    const std::string cases[] = {
        Fixture("no-such-file.mp3"), Fixture("random.mp3"), Fixture("text.mp3"),
        FixturesDir(),  // a directory
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        this->OpenFixture("tone.wav");
        this->device().Play();
        this->device().SetFileName(path);
        try {
            this->device().Open();
            ADD_FAILURE() << "opened";
        } catch (const EMCIDeviceError& e) {
            EXPECT_STRNE(e.what(), "");
            EXPECT_STRNE(e.what(), kNoDeviceOpen);
        }
        ExpectClosed(this->device());
    }
    // The device goes on working after the failures.
    this->OpenFixture("short1.wav");
    this->device().Play();
    EXPECT_TRUE(this->PlaysOnTo(100));
}

TYPED_TEST(MediaDeviceContract, PauseTogglesAndStopHoldsThePosition)
{
    auto& device = this->device();
    this->OpenFixture("tone.wav");

    device.Pause();
    EXPECT_EQ(device.Mode(), MediaMode::Stopped) << "pausing a stopped device does nothing";

    device.Play();
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    ASSERT_TRUE(this->PlaysOnTo(200));

    device.Pause();
    EXPECT_EQ(device.Mode(), MediaMode::Paused);
    const std::int32_t paused = device.Position();
    this->harness.Wait(300ms);
    EXPECT_EQ(device.Position(), paused);
    EXPECT_EQ(device.Mode(), MediaMode::Paused);

    device.Pause();
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    EXPECT_GE(device.Position(), paused);
    ASSERT_TRUE(this->PlaysOnTo(paused + 200));

    device.Play();  // playing already: goes on, no rewind
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    EXPECT_GE(device.Position(), paused + 200);

    device.Stop();
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    const std::int32_t stopped = device.Position();
    EXPECT_GE(stopped, paused + 200);
    this->harness.Wait(300ms);
    EXPECT_EQ(device.Position(), stopped);
    device.Pause();
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);

    device.Play();  // from where it stopped, not from the start
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    EXPECT_GE(device.Position(), stopped);
    EXPECT_TRUE(this->PlaysOnTo(stopped + 100));
}

TYPED_TEST(MediaDeviceContract, SeekLandsExactlyClampsAndLeavesTheDeviceStopped)
{
    auto& device = this->device();
    for (const Medium& m : Media()) {
        SCOPED_TRACE(m.name);
        this->OpenFixture(m.name);
        const std::int32_t length = device.Length();

        const std::int32_t early = std::min(1234, length / 4);
        device.SetPosition(early);
        EXPECT_EQ(device.Mode(), MediaMode::Stopped);
        EXPECT_EQ(device.Position(), early);

        device.Play();
        ASSERT_TRUE(this->PlaysOnTo(early + 50));
        const std::int32_t middle = length / 2;
        device.SetPosition(middle);
        EXPECT_EQ(device.Mode(), MediaMode::Stopped) << "a seek while playing stops";
        EXPECT_EQ(device.Position(), middle);
        this->harness.Wait(200ms);
        EXPECT_EQ(device.Position(), middle);
        device.Play();
        EXPECT_TRUE(this->PlaysOnTo(middle + 300)) << "plays on from where the seek landed";
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        EXPECT_LT(device.Position(), middle + 3000);

        device.SetPosition(-500);
        EXPECT_EQ(device.Position(), 0);
        device.Play();
        EXPECT_TRUE(this->PlaysOnTo(200)) << "plays on from the start, as the advance's seek to 0 leaves it";
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        device.SetPosition(length + 5000);
        EXPECT_EQ(device.Position(), length);
        EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    }
}

TYPED_TEST(MediaDeviceContract, PlayAtTheEndRewindsToTheStart)
{
    auto& device = this->device();
    this->OpenFixture("tone.wav");
    const std::int32_t length = device.Length();
    device.SetPosition(length);
    ASSERT_EQ(device.Position(), length);

    device.Play();
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    EXPECT_LT(device.Position(), length / 2);
    ASSERT_TRUE(this->PlaysOnTo(100));
    EXPECT_LT(device.Position(), length / 2);
}

TYPED_TEST(MediaDeviceContract, EndOfStreamStopsAtExactlyTheLength)
{
    auto& device = this->device();
    for (const Medium& m : Media()) {
        SCOPED_TRACE(m.name);
        this->OpenFixture(m.name);
        const std::int32_t length = device.Length();
        device.SetPosition(length - 300);
        device.Play();
        ASSERT_TRUE(this->RunsToItsEnd());
        EXPECT_EQ(device.Mode(), MediaMode::Stopped);
        EXPECT_EQ(device.Position(), length);
        EXPECT_EQ(device.Length(), length);
        this->harness.Wait(200ms);
        EXPECT_EQ(device.Mode(), MediaMode::Stopped);
        EXPECT_EQ(device.Position(), length);

        device.Pause();
        EXPECT_EQ(device.Mode(), MediaMode::Stopped) << "nothing to pause after the end";
        device.Play();
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        EXPECT_LT(device.Position(), length - 300) << "played again from the start";
        device.Stop();
    }
}

TYPED_TEST(MediaDeviceContract, LengthOfAHeaderlessMp3StaysFixedWhilePlaying)
{
    // The demuxer learns or re-guesses these lengths a second or more into playing.
    for (const char* name : {"cbr.mp3", "vbr.mp3"}) {
        SCOPED_TRACE(name);
        this->OpenFixture(name);
        const std::int32_t length = this->device().Length();
        this->device().Play();
        ASSERT_TRUE(this->PlaysOnTo(2000));
        EXPECT_EQ(this->device().Length(), length);
        this->device().SetPosition(length - 200);
        this->device().Play();
        ASSERT_TRUE(this->RunsToItsEnd());
        EXPECT_EQ(this->device().Length(), length);
        EXPECT_EQ(this->device().Position(), length);
    }
}

TYPED_TEST(MediaDeviceContract, GoesOnIntoTheQueuedFileAsIfOpenedAndPlayed)
{
    auto& device = this->device();
    const std::pair<const char*, const char*> pairs[] = {
        {"tone.wav", "video.wmv"},
        {"video.wmv", "cbr.mp3"},
        {"cbr.mp3", "notes.mid"},
        {"notes.mid", "tone.wma"},
        {"tone.wma", "vbr.mp3"},
        {"vbr.mp3", "short1.wav"},
        // Into and out of the formats of other players' libraries.
        {"tone.wav", "tone.flac"},
        {"tone.flac", "tone.ogg"},
        {"tone.ogg", "tone.opus"},
        {"tone.opus", "tone.m4a"},
        {"tone.m4a", "tone.wav"},
    };
    for (const auto& [from, next] : pairs) {
        SCOPED_TRACE(std::string(from) + " then " + next);
        const Medium m = this->Find(next);
        const GoneOn gone = this->PlayThroughTheEnd(from, next);
        ASSERT_EQ(gone.path, Fixture(next));
        EXPECT_EQ(device.TakeWentOn(), "") << "told once";
        EXPECT_EQ(device.FileName(), Fixture(next));
        EXPECT_EQ(device.QueuedNext(), "");
        EXPECT_TRUE(device.IsOpen());
        EXPECT_EQ(device.Mode(), MediaMode::Playing) << "without stopping";
        EXPECT_GE(device.Length(), m.length);
        EXPECT_LE(device.Length(), m.length + m.over);
        // The old file's count would stand near its length (2.5 s played); the new one's is as far as
        // the poll above took to see the switch. A loaded machine stretches that: the next file can
        // have played no longer than all the time since Play, less the old file's 2.5 s but for the
        // 0.5 s its last read may have been short.
        const auto sincePlay =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gone.played)
                .count();
        EXPECT_LT(device.Position(), std::max<std::int64_t>(1500, sincePlay - 2000))
            << "counted from the start of the next file";
        DisplayRect rect{7, 7, 7, 7};
        device.GetDisplayRect(rect);
        EXPECT_EQ(rect, m.width > 0 ? (DisplayRect{0, 0, m.width, m.height}) : (DisplayRect{7, 7, 7, 7}));

        // From then on it is that file, to its end.
        ASSERT_TRUE(this->PlaysOnTo(300));
        device.SetPosition(device.Length() - 200);
        device.Play();
        ASSERT_TRUE(this->RunsToItsEnd());
        EXPECT_EQ(device.Position(), device.Length());
        EXPECT_EQ(device.FileName(), Fixture(next));
    }
}

TYPED_TEST(MediaDeviceContract, WhatIsDroppedOrCannotBeOpenedIsNotGoneInto)
{
    auto& device = this->device();
    const struct {
        const char* what;
        std::function<void(MediaDevice&)> act;  // run while playing, early or while the end is read
        bool stopsThere;                        // the act leaves the device at rest
    } cases[] = {
        {"nothing queued (a lone entry)", [](MediaDevice& d) { EXPECT_EQ(d.QueuedNext(), ""); }, false},
        {"queue emptied (the list changed)", [](MediaDevice& d) { d.QueueNext(""); }, false},
        {"another queued instead, late (the list changed)",
         [](MediaDevice& d) {
             d.QueueNext(Fixture("cbr.mp3"));
             d.QueueNext("");
         },
         false},
        {"a file that is not media", [](MediaDevice& d) { d.QueueNext(Fixture("random.mp3")); }, false},
        {"a file that is not there", [](MediaDevice& d) { d.QueueNext(Fixture("no-such-file.mp3")); }, false},
        {"stopped", [](MediaDevice& d) { d.Stop(); }, true},
        {"paused", [](MediaDevice& d) { d.Pause(); }, true},
        {"seeked", [](MediaDevice& d) { d.SetPosition(d.Length() - 400); }, true},
    };
    for (const auto& c : cases) {
        for (bool late : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (late ? ", late: while the end is read" : ""));
            this->OpenFixture("tone.wav");
            const std::int32_t length = device.Length();
            device.SetPosition(length - 2500);
            if (&c != &cases[0]) device.QueueNext(Fixture("short1.wav"));
            device.Play();
            this->harness.Wait(late ? 2000ms : 100ms);
            c.act(device);
            if (c.stopsThere) {
                EXPECT_EQ(device.QueuedNext(), "");
                EXPECT_NE(device.Mode(), MediaMode::Playing);
                device.Play();
            }
            ASSERT_TRUE(this->RunsToItsEnd());
            EXPECT_EQ(device.TakeWentOn(), "");
            EXPECT_EQ(device.FileName(), Fixture("tone.wav"));
            EXPECT_EQ(device.Mode(), MediaMode::Stopped);
            EXPECT_EQ(device.Position(), length) << "ended as usual";
            EXPECT_EQ(device.QueuedNext(), "");
        }
    }
    // Queued anew, the last one counts.
    this->OpenFixture("tone.wav");
    device.SetPosition(device.Length() - 2500);
    device.QueueNext(Fixture("short1.wav"));
    device.Play();
    this->harness.Wait(100ms);
    device.QueueNext(Fixture("cbr.mp3"));
    EXPECT_EQ(device.QueuedNext(), Fixture("cbr.mp3"));
    std::string gone;
    ASSERT_TRUE(this->harness.WaitUntil([&] { return !(gone = device.TakeWentOn()).empty(); }));
    EXPECT_EQ(gone, Fixture("cbr.mp3"));
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    device.Close();
}

}  // namespace
}  // namespace rorizu
