#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <random>

#include "AsfBytes.h"
#include "Driving.h"
#include "TestFiles.h"
#include "platform/GstMediaDevice.h"

namespace rorizu::test {
namespace {

namespace fs = std::filesystem;

// What the player may do with a broken input: refuse it with one error, or (where what is left
// is still a stream, as with the first half of a file) play it and go on as after any track.
enum class Outcome { Fails, MayPlay, Plays };

struct BrokenInput {
    std::string name;
    std::function<std::string(const TempDir&)> make;
    Outcome outcome;
    // What the error box must say, where the player knows what is wrong.
    const char* says = nullptr;
};

std::string Truncated(const TempDir& dir, const std::string& fixture, long bytes)
{
    auto data = ReadBytes(Fixture(fixture));
    data.resize(bytes < 0 ? data.size() / 2 : static_cast<std::size_t>(bytes));
    const std::string path = dir / ("cut-" + fixture);
    WriteBytes(path, data);
    return path;
}

std::string Scrambled(const TempDir& dir, const std::string& fixture, std::size_t headerBytes)
{
    auto data = ReadBytes(Fixture(fixture));
    std::mt19937 random(20240601);  // the same bytes on every run
    for (std::size_t i = 0; i < headerBytes && i < data.size(); ++i) data[i] = static_cast<char>(random() & 0xFF);
    const std::string path = dir / ("scrambled-" + fixture);
    WriteBytes(path, data);
    return path;
}

std::string CopiedAs(const TempDir& dir, const std::string& fixture, const std::string& name)
{
    const std::string path = dir / name;
    WriteBytes(path, ReadBytes(Fixture(fixture)));
    return path;
}

// Root reads a file without read permission anyway, through CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH. Taking both out of this thread's effective set makes the kernel check the
// permission bits again for the opens this thread makes (GStreamer opens its source on the thread
// that sets the pipeline's state); the permitted set keeps them, so they are put back after.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

bool CanOpenForReading(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

// Test names in the output instead of the parameter's bytes.
void PrintTo(const BrokenInput& input, std::ostream* out)
{
    *out << input.name;
}

const char* const kUnreadable = "unreadable";

std::vector<BrokenInput> BrokenInputs()
{
    std::vector<BrokenInput> inputs;
    for (const char* fixture : {"tone.wav", "cbr.mp3", "tone.wma"}) {
        std::string stem = fixture;
        stem = stem.substr(stem.size() - 3) + "_";
        inputs.push_back(
            {stem + "cut_to_0_bytes", [=](const TempDir& d) { return Truncated(d, fixture, 0); }, Outcome::Fails});
        inputs.push_back(
            {stem + "cut_to_1_byte", [=](const TempDir& d) { return Truncated(d, fixture, 1); }, Outcome::Fails});
        // A WAV's first 100 bytes still hold a complete header and a few samples.
        inputs.push_back({stem + "cut_to_100_bytes", [=](const TempDir& d) { return Truncated(d, fixture, 100); },
                          stem == "wav_" ? Outcome::MayPlay : Outcome::Fails});
        inputs.push_back(
            {stem + "cut_to_half", [=](const TempDir& d) { return Truncated(d, fixture, -1); }, Outcome::Plays});
    }
    // A WAV's whole RIFF header and an ASF header's object GUIDs leave nothing to know the stream
    // by; MP3 frames each carry their own header, so the frames after the damaged ones still play.
    inputs.push_back(
        {"wav_header_random", [](const TempDir& d) { return Scrambled(d, "tone.wav", 44); }, Outcome::Fails});
    inputs.push_back(
        {"mp3_head_random", [](const TempDir& d) { return Scrambled(d, "cbr.mp3", 2048); }, Outcome::Plays});
    inputs.push_back(
        {"wma_header_random", [](const TempDir& d) { return Scrambled(d, "tone.wma", 512); }, Outcome::Fails});
    // A WMA header that gives what no WMA stream has (three channels, no block alignment, 96 kHz):
    // the file is at fault, and no plug-in is missing.
    inputs.push_back({"wma_header_damaged",
                      [](const TempDir& d) {
                          auto data = ReadBytes(Fixture("tone.wma"));
                          const std::size_t format = AsfAudioFormatAt(data);
                          PutAsfNumber(data, format + kChannels, 3, 2);
                          PutAsfNumber(data, format + kBlockAlign, 0, 2);
                          PutAsfNumber(data, format + kSampleRate, 96000, 4);
                          const std::string path = d / "damaged.wma";
                          WriteBytes(path, data);
                          return path;
                      },
                      Outcome::Fails, "The WMA header is damaged"});
    // The content decides, not the name.
    inputs.push_back(
        {"mp3_named_wav", [](const TempDir& d) { return CopiedAs(d, "cbr.mp3", "song.wav"); }, Outcome::Plays});
    inputs.push_back({"random_bytes_named_mp3", [](const TempDir& d) { return CopiedAs(d, "random.mp3", "noise.mp3"); },
                      Outcome::Fails});
    inputs.push_back(
        {"text_named_mp3", [](const TempDir& d) { return CopiedAs(d, "text.mp3", "notes.mp3"); }, Outcome::Fails});
    inputs.push_back({"empty_file",
                      [](const TempDir& d) {
                          WriteBytes(d / "empty.wav", {});
                          return d / "empty.wav";
                      },
                      Outcome::Fails});
    inputs.push_back({"directory",
                      [](const TempDir& d) {
                          fs::create_directory(d / "folder.wav");
                          return d / "folder.wav";
                      },
                      Outcome::Fails});
    inputs.push_back({"fifo",
                      [](const TempDir& d) {
                          ::mkfifo((d / "pipe.wav").c_str(), 0600);
                          return d / "pipe.wav";
                      },
                      Outcome::Fails});
    inputs.push_back({kUnreadable,
                      [](const TempDir& d) {
                          const std::string path = CopiedAs(d, "tone.wav", "locked.wav");
                          fs::permissions(path, fs::perms::none);
                          return path;
                      },
                      Outcome::Fails});
    inputs.push_back({"symlink_loop",
                      [](const TempDir& d) {
                          fs::create_symlink(d / "b.wav", d / "a.wav");
                          fs::create_symlink(d / "a.wav", d / "b.wav");
                          return d / "a.wav";
                      },
                      Outcome::Fails});
    inputs.push_back({"missing_file", [](const TempDir& d) { return d / "gone.wav"; }, Outcome::Fails});
    return inputs;
}

class CorruptMedia : public ::testing::TestWithParam<BrokenInput> {
protected:
    void SetUp() override
    {
        path_ = GetParam().make(dir_);
        if (GetParam().name == kUnreadable) {
            noOverride_.emplace();
            if (CanOpenForReading(path_))
                GTEST_SKIP() << "this process reads a file without read permission whatever its bits say";
        }
    }

    // The platform's reason. Rarely, on a loaded machine, a demuxer fed a few bytes neither fails
    // nor prerolls within the open's bound; the device then has no reason to give and says
    // "Unknown error code", which is logged here rather than failed.
    static void ExpectClear(const QString& message)
    {
        EXPECT_FALSE(message.trimmed().isEmpty());
        if (const char* says = GetParam().says) {
            EXPECT_TRUE(message.contains(QString::fromUtf8(says))) << message.toStdString();
        }
        std::cout << "    [" << GetParam().name << "] error box: " << message.toStdString() << "\n";
        if (message == QStringLiteral("Unknown error code.")) std::cout << "    (no reason given by the platform)\n";
    }

    TempDir dir_;
    std::string path_;
    std::optional<WithoutPermissionOverride> noOverride_;
};

TEST_P(CorruptMedia, OpenCommandShowsOneErrorAndLeavesThePlaylistAlone)
{
    const std::string good = WriteToneWav(dir_, "good.wav", 400, 330);
    WindowFixture w(true);
    OpenFile(w, good);
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_TRUE(PumpUntil([&] { return IsPlaying(w, good); }, kBoundMs));
    const PlaylistSnapshot before = Snapshot(w);

    OpenFile(w, path_);
    if (GetParam().outcome == Outcome::Fails || (GetParam().outcome == Outcome::MayPlay && !w.errors.isEmpty())) {
        ASSERT_EQ(w.errors.size(), 1) << Joined(w.errors);
        ExpectClear(w.errors[0]);
        EXPECT_EQ(Snapshot(w), before) << "a failed Open appends nothing";
        EXPECT_FALSE(Device(w).IsOpen());
        Pump(600);
        EXPECT_EQ(w.errors.size(), 1) << "told once, not on every tick: " << Joined(w.errors);
    } else {
        EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
        PlaylistSnapshot appended = before;
        appended.paths.push_back(path_);
        appended.current = 1;
        EXPECT_EQ(Snapshot(w), appended);
        // Whatever it holds ends, and the playlist goes on to the good file.
        EXPECT_TRUE(PumpUntil([&] { return w.app->playlist.ItemIndex() == 0 && IsPlaying(w, good); }, kBoundMs));
        EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    }

    // The player goes on.
    const int errorsSoFar = static_cast<int>(w.errors.size());
    const std::string next = WriteToneWav(dir_, "next.wav", 400, 440);
    OpenFile(w, next);
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, next) && Device(w).Position() > 0; }, kBoundMs));
    EXPECT_EQ(w.errors.size(), errorsSoFar) << Joined(w.errors);
}

TEST_P(CorruptMedia, PlaylistAdvanceShowsOneErrorAndMovesOn)
{
    const std::string first = WriteToneWav(dir_, "first.wav", 300, 330);
    const std::string third = WriteToneWav(dir_, "third.wav", 300, 550);
    const std::string list = dir_ / "list.pls";
    WritePlaylistFile(list, {first, path_, third});

    WindowFixture w(true);
    OpenFile(w, first);
    LoadPlaylist(w, list);
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_EQ(w.app->playlist.ItemIndex(), 0);
    const PlaylistSnapshot loaded = Snapshot(w);

    EXPECT_TRUE(PumpUntil([&] { return w.app->playlist.ItemIndex() == 2 && IsPlaying(w, third); }, kBoundMs))
        << "the advance got past the broken entry; now at " << w.app->playlist.ItemIndex();
    if (GetParam().outcome == Outcome::Fails) {
        ASSERT_EQ(w.errors.size(), 1) << Joined(w.errors);
        ExpectClear(w.errors[0]);
    } else if (GetParam().outcome == Outcome::Plays) {
        EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    } else {
        EXPECT_LE(w.errors.size(), 1) << Joined(w.errors);
        if (!w.errors.isEmpty()) ExpectClear(w.errors[0]);
    }
    EXPECT_EQ(Snapshot(w).paths, loaded.paths) << "the advance edits no entry";
}

// Whatever is wrong with the file, the device sorts its failure as the file's, not the sound
// output's: the advance goes on past it.
TEST_P(CorruptMedia, TheDeviceSortsTheFailureAsTheFiles)
{
    GstMediaDevice device;
    device.SetFileName(path_);
    try {
        device.Open();
        EXPECT_NE(GetParam().outcome, Outcome::Fails) << "it opened";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.Kind(), DeviceErrorKind::Medium) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CorruptMedia, ::testing::ValuesIn(BrokenInputs()),
                         [](const auto& in) { return in.param.name; });

}  // namespace
}  // namespace rorizu::test
