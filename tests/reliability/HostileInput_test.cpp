#include <QCursor>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "AsfBytes.h"
#include "Driving.h"
#include "PrivatePulse.h"
#include "TestFiles.h"
#include "Watchdog.h"

namespace rorizu::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the user does with a hostile input, and what the player must show for it afterwards.
struct HostileInput {
    std::string name;
    // Made by the test's set-up; returns the path the user picks.
    std::function<std::string(const TempDir&)> make;
    // A good file of the same kind, opened first: loading a decoder's plug-in the first time is no
    // hostile input's doing.
    std::string warmUp;
    std::function<void(WindowFixture&, const std::string&)> act;
    // Checked after the act, with the playlist as it stood before.
    std::function<void(WindowFixture&, const std::string& path, const PlaylistSnapshot& before)> check;
};

void PrintTo(const HostileInput& input, std::ostream* out)
{
    *out << input.name;
}

// The playlist's Load button, for a path that may be a FIFO or a device.
void LoadAsPlaylist(WindowFixture& w, const std::string& path)
{
    LoadPlaylist(w, path);
}

// The Open-file button, then a few seconds of ticks: whatever the file holds plays or fails.
void OpenAndPlayOn(WindowFixture& w, const std::string& path)
{
    OpenFile(w, path);
    Pump(2000);
}

// One error box that names the file, the playlist as it was.
void RefusedNamingTheFile(WindowFixture& w, const std::string& path, const PlaylistSnapshot& before)
{
    ASSERT_EQ(w.errors.size(), 1) << Joined(w.errors);
    std::cout << "    error box: " << w.errors[0].toStdString().substr(0, 300) << "\n";
    EXPECT_TRUE(w.errors[0].contains(QString::fromStdString(path))) << "names the file: " << Joined(w.errors);
    EXPECT_EQ(Snapshot(w), before);
}

// Played, or refused with one error box that names the file and gives a reason.
void PlaysOrSaysWhy(WindowFixture& w, const std::string& path, const PlaylistSnapshot&)
{
    ASSERT_LE(w.errors.size(), 1) << Joined(w.errors);
    if (w.errors.isEmpty()) {
        EXPECT_EQ(Device(w).FileName(), path);
        EXPECT_TRUE(Device(w).IsOpen());
        std::cout << "    opened, length " << w.app->store.Max() << " ms\n";
        return;
    }
    std::cout << "    error box: " << w.errors[0].toStdString() << "\n";
    EXPECT_TRUE(w.errors[0].contains(QString::fromStdString(path))) << Joined(w.errors);
    EXPECT_FALSE(w.errors[0].contains(QStringLiteral("Unknown error"))) << Joined(w.errors);
}

std::vector<char> Repeated(const std::vector<char>& bytes, std::size_t times)
{
    std::vector<char> out;
    out.reserve(bytes.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// An MP3 without a length header (so its length comes from counting its frames), long enough that
// the count takes a while, and a second thread that cuts it shorter and shorter from the moment the
// Open button is pressed, as a download being rewritten or a file replaced in place.
class ShrinkingMp3 {
public:
    static std::string Make(const TempDir& dir)
    {
        const std::string path = dir / "shrinking.mp3";
        WriteBytes(path, Repeated(ReadBytes(Fixture("sixty.mp3")), 100));  // some 96 MB
        return path;
    }

    static void OpenWhileCut(WindowFixture& w, const std::string& path)
    {
        std::atomic<bool> done{false};
        std::thread cutter([&] {
            const auto start = fs::file_size(path);
            const auto floor = static_cast<std::uintmax_t>(2 << 20);
            for (auto size = start; size > floor && !done; size -= std::min<std::uintmax_t>(size - floor, 1 << 20)) {
                ::truncate(path.c_str(), static_cast<off_t>(size));
                std::this_thread::sleep_for(2ms);
            }
        });
        OpenFile(w, path);
        done = true;
        cutter.join();
        Pump(1000);
    }
};

std::string Mp3Head()
{
    return Fixture("cbr.mp3");
}

// The WMV fixture with eight bytes of its ASF header objects set to `value` at `offset` from the
// start of the object with the given GUID's first four bytes.
std::string WmvWith(const TempDir& dir, const std::string& name, std::array<unsigned char, 4> guidStart,
                    std::size_t offset, std::uint64_t value)
{
    auto bytes = ReadBytes(Fixture("video.wmv"));
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, guidStart.data(), 4) != 0) continue;
        for (int i = 0; i < 8; ++i) bytes[at + offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        break;
    }
    const std::string path = dir / name;
    WriteBytes(path, bytes);
    return path;
}

// Opens it and lets it play to its end, where the playlist moves on.
void PlayToTheEnd(WindowFixture& w, const std::string& path)
{
    OpenFile(w, path);
    PumpUntil([&] { return Device(w).FileName() != path; }, kBoundMs);
}

// Played through, and the advance went on from it.
void PlayedThrough(WindowFixture& w, const std::string& path, const PlaylistSnapshot&)
{
    EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    EXPECT_NE(Device(w).FileName(), path) << "the advance got past it";
}

// Its length is what its packets hold, about 5 s, and a click on the seek bar near its start takes
// the track back there from past the middle, where it stood.
void LengthFromWhatItHolds(WindowFixture& w, const std::string& path, const PlaylistSnapshot&)
{
    EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_EQ(Device(w).FileName(), path);
    std::cout << "    length " << w.app->store.Max() << " ms\n";
    EXPECT_NEAR(w.app->store.Max(), 5046, 100);
    // The sound server may take a second or so to start a stream on an idle sink.
    ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 2000; }, kBoundMs)) << Device(w).Position();
    const QPoint nearTheStart(30, 6);
    QCursor::setPos(w.form1().Image3->mapToGlobal(nearTheStart));
    QTest::mouseClick(w.form1().Image3, Qt::LeftButton, {}, nearTheStart);
    // Read once the seek has surely landed, whatever the pipeline's thread made the click wait.
    Pump(300);
    std::cout << "    after the click: " << Device(w).Position() << " ms\n";
    EXPECT_LT(Device(w).Position(), 1500);
}

// The file properties object: its play duration lies 64 bytes in, its preroll 80.
constexpr std::array<unsigned char, 4> kFileProperties{0xA1, 0xDC, 0xAB, 0x8C};
// The simple index object: its first entry (packet number, count) lies 56 bytes in.
constexpr std::array<unsigned char, 4> kSimpleIndex{0x90, 0x08, 0x00, 0x33};

std::vector<HostileInput> AllHostileInputs()
{
    std::vector<HostileInput> inputs;
    inputs.push_back({"mp3_cut_short_during_its_length_scan", &ShrinkingMp3::Make, Mp3Head(),
                      &ShrinkingMp3::OpenWhileCut, PlaysOrSaysWhy});
    inputs.push_back({"sparse_8_GiB_mp3",
                      [](const TempDir& d) {
                          // A real MP3's head, then holes that read as zeros.
                          const std::string path = d / "sparse.mp3";
                          WriteBytes(path, ReadBytes(Fixture("cbr.mp3")));
                          fs::resize_file(path, std::uintmax_t{8} << 30);
                          return path;
                      },
                      Mp3Head(), OpenAndPlayOn, PlaysOrSaysWhy});
    inputs.push_back({"mp3_behind_100000_empty_id3_tags",
                      [](const TempDir& d) {
                          const std::vector<char> tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
                          std::vector<char> bytes = Repeated(tag, 100000);
                          const auto mp3 = ReadBytes(Fixture("cbr.mp3"));
                          bytes.insert(bytes.end(), mp3.begin(), mp3.end());
                          const std::string path = d / "tags.mp3";
                          WriteBytes(path, bytes);
                          return path;
                      },
                      Mp3Head(), OpenAndPlayOn, PlaysOrSaysWhy});
    inputs.push_back({"wmv_with_an_index_past_its_data",
                      [](const TempDir& d) { return WmvWith(d, "index.wmv", kSimpleIndex, 56, 0x0001FFFFFFF0); },
                      Fixture("video.wmv"), PlayToTheEnd, PlayedThrough});
    inputs.push_back({"wmv_with_a_play_duration_of_0",
                      [](const TempDir& d) { return WmvWith(d, "zero.wmv", kFileProperties, 64, 0); },
                      Fixture("video.wmv"), OpenAndPlayOn, LengthFromWhatItHolds});
    inputs.push_back({"wmv_with_a_play_duration_below_its_preroll",
                      [](const TempDir& d) { return WmvWith(d, "below.wmv", kFileProperties, 64, 1000); },
                      Fixture("video.wmv"), OpenAndPlayOn, LengthFromWhatItHolds});
    // The top byte of the last packet's presentation time damaged as well: its packets said 49 days.
    inputs.push_back({"wmv_with_a_play_duration_of_0_and_a_damaged_last_packet",
                      [](const TempDir& d) {
                          auto bytes = ReadBytes(Fixture("video.wmv"));
                          PutAsfNumber(bytes, AsfFilePropertiesAt(bytes) + 64, 0, 8);
                          // ffmpeg's packet head: 13 bytes, then the one payload's stream, object number,
                          // offset, replicated data's length and object size; its presentation time follows.
                          bytes[AsfLastPacketAt(bytes) + 28] = '\xFF';
                          const std::string path = d / "damaged-end.wmv";
                          WriteBytes(path, bytes);
                          return path;
                      },
                      Fixture("video.wmv"), OpenAndPlayOn, LengthFromWhatItHolds});
    inputs.push_back({"dev_zero_as_playlist", [](const TempDir&) { return std::string("/dev/zero"); }, "",
                      LoadAsPlaylist, RefusedNamingTheFile});
    inputs.push_back({"fifo_without_writer_as_playlist",
                      [](const TempDir& d) {
                          ::mkfifo((d / "list.pls").c_str(), 0600);
                          return d / "list.pls";
                      },
                      "", LoadAsPlaylist, RefusedNamingTheFile});
    inputs.push_back({"fifo_with_a_silent_writer_as_playlist",
                      [](const TempDir& d) {
                          const std::string path = d / "silent.pls";
                          ::mkfifo(path.c_str(), 0600);
                          // A writer that never writes, for the life of the process: read-write opens
                          // of a FIFO do not wait for the other end.
                          ::open(path.c_str(), O_RDWR | O_CLOEXEC);
                          return path;
                      },
                      "", LoadAsPlaylist, RefusedNamingTheFile});
    inputs.push_back({"playlist_larger_than_any_real_one",
                      [](const TempDir& d) {
                          const std::string path = d / "huge.pls";
                          WriteBytes(path, {'a', '\r', '\n'});
                          fs::resize_file(path, std::uintmax_t{1} << 30);
                          return path;
                      },
                      "", LoadAsPlaylist, RefusedNamingTheFile});
    // Long enough that laying it out takes seconds (a megabyte took about one in the release build);
    // loading it is a few copies of it, which the sanitizers make dear enough at ten times this.
    inputs.push_back({"playlist_line_of_4_MB_shown_and_played",
                      [](const TempDir& d) {
                          std::string line = "/music/" + std::string(4'000'000, 'x') + ".mp3";
                          const std::string path = d / "long.pls";
                          WritePlaylistFile(path, {line, Fixture("tone.wav")});
                          return path;
                      },
                      "",
                      [](WindowFixture& w, const std::string& path) {
                          w.form1().show();
                          LoadPlaylist(w, path);
                          // Every repaint of the list shows the row again.
                          for (int i = 0; i < 3; ++i) {
                              w.form1().ListBox1->viewport()->repaint();
                              Pump(50);
                          }
                          // A double-click plays it: it names no file, and each tick then shows it as
                          // the current track's name.
                          QListView* list = w.form1().ListBox1;
                          const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
                          QTest::mouseDClick(w.form1().windowHandle(), Qt::LeftButton, {},
                                             list->viewport()->mapTo(&w.form1(), row));
                          Pump(500);
                      },
                      [](WindowFixture& w, const std::string&, const PlaylistSnapshot&) {
                          ASSERT_EQ(w.errors.size(), 1) << Joined(w.errors).substr(0, 300);
                          std::cout << "    error box: " << w.errors[0].left(60).toStdString() << "...\n";
                          EXPECT_TRUE(w.errors[0].startsWith(QStringLiteral("File name too long: \"/music/xxx")));
                          ASSERT_EQ(w.app->playlist.Count(), 2);
                          EXPECT_EQ(w.app->playlist.Path(0).size(), 4'000'011u) << "the path is kept whole";
                          EXPECT_EQ(w.app->playlist.Path(1), Fixture("tone.wav"));
                      }});
    // CUE sheets: refused before anything of them is listed or played.
    const struct {
        const char* name;
        std::string text;
    } sheets[] = {
        {"cue_sheet_that_is_no_sheet", "This is a playlist note, not a song.\n"},
        {"cue_sheet_whose_file_climbs_out",
         "FILE \"../../../../etc/passwd\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
        {"cue_sheet_whose_file_is_a_device", "FILE \"zero.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
        {"cue_sheet_of_100000_tracks",
         [] {
             std::string many = "FILE \"good.wav\" WAVE\n";
             for (int i = 0; i < 100000; ++i) many += "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
             return many;
         }()},
        {"cue_sheet_of_100000_tracks_in_a_megabyte",
         [] {
             std::string many = "FILE \"good.wav\" WAVE\n";
             for (int i = 0; i < 100000; ++i) many += "TRACK 1\n";
             return many;
         }()},
    };
    for (const auto& sheet : sheets) {
        inputs.push_back({sheet.name,
                          [text = sheet.text](const TempDir& d) {
                              ::symlink("/dev/zero", (d / "zero.wav").c_str());
                              const std::string path = d / "album.cue";
                              WriteText(path, text);
                              return path;
                          },
                          "", LoadAsPlaylist, RefusedNamingTheFile});
    }
    return inputs;
}

class HostileInputs : public ::testing::TestWithParam<HostileInput> {};

TEST_P(HostileInputs, TheWindowKeepsAnsweringAndThePlayerGoesOn)
{
    TempDir dir;
    const std::string input = GetParam().make(dir);
    WindowFixture w(true);
    const std::string good = WriteToneWav(dir, "good.wav", 20000, 330);
    OpenFile(w, GetParam().warmUp.empty() ? good : GetParam().warmUp);
    OpenFile(w, good);
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
    ASSERT_TRUE(PumpUntil([&] { return IsPlaying(w, good); }, kBoundMs));
    const PlaylistSnapshot before = Snapshot(w);

    Watchdog watchdog;
    GetParam().act(w, input);
    Pump(500);
    watchdog.Stop();
    std::cout << "    longest wait of a queued call: " << watchdog.Longest().count() << " ms\n";
    EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
    GetParam().check(w, input, before);

    // The player goes on.
    const auto errorsSoFar = w.errors.size();
    const std::string next = WriteToneWav(dir, "next.wav", 2000, 440);
    OpenFile(w, next);
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, next) && Device(w).Position() > 0; }, kBoundMs));
    EXPECT_EQ(w.errors.size(), errorsSoFar) << Joined(w.errors);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInputs, ::testing::ValuesIn(AllHostileInputs()),
                         [](const auto& in) { return in.param.name; });

// What the user does while the sound server does not answer.
struct WhileServerStopped {
    std::string name;
    std::function<void(WindowFixture&, const TempDir&)> act;
    // Each may fail, once.
    int commands = 1;
    // What plays when the server stops; a long tone when empty.
    std::function<void(WindowFixture&, const TempDir&)> before = {};
};

void PrintTo(const WhileServerStopped& c, std::ostream* out)
{
    *out << c.name;
}

class SoundServerStopped : public ::testing::TestWithParam<WhileServerStopped> {};

TEST_P(SoundServerStopped, TheWindowKeepsAnsweringAndThePlayerGoesOnOnceItAnswers)
{
    TempDir dir;
    PrivatePulse pulse(dir.path() / "pulse");
    ASSERT_TRUE(pulse.Start()) << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());
    const std::string playing = WriteToneWav(dir, "playing.wav", 30000, 330);

    WindowFixture w(true);
    if (GetParam().before) {
        GetParam().before(w, dir);
    } else {
        OpenFile(w, playing);
        ASSERT_TRUE(PumpUntil([&] { return Device(w).Position() > 300; }, kBoundMs));
    }
    ASSERT_TRUE(w.errors.isEmpty()) << Joined(w.errors);

    Watchdog watchdog;
    {
        SuspendedServer stopped(pulse);
        ASSERT_TRUE(stopped.suspended());
        GetParam().act(w, dir);
        Pump(3000);
    }
    Pump(500);
    watchdog.Stop();
    std::cout << "    longest wait of a queued call: " << watchdog.Longest().count() << " ms\n";
    EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
    for (const QString& error : w.errors) {
        std::cout << "    error box: " << error.toStdString() << "\n";
        EXPECT_EQ(error, QStringLiteral("The sound output does not answer.")) << Joined(w.errors);
    }
    EXPECT_LE(w.errors.size(), GetParam().commands) << Joined(w.errors);

    // Once the server answers, the player plays again.
    const auto errorsSoFar = w.errors.size();
    const std::string next = WriteToneWav(dir, "next.wav", 5000, 440);
    OpenFile(w, next);
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, next) && Device(w).Position() > 300; }, kBoundMs));
    EXPECT_EQ(w.errors.size(), errorsSoFar) << Joined(w.errors);
}

std::vector<WhileServerStopped> ServerStoppedCases()
{
    return {
        {"pause", [](WindowFixture& w, const TempDir&) { QTest::mouseClick(w.form1().BitBtn3, Qt::LeftButton); }},
        {"pause_and_resume",
         [](WindowFixture& w, const TempDir&) {
             QTest::mouseClick(w.form1().BitBtn3, Qt::LeftButton);
             Pump(1000);
             QTest::mouseClick(w.form1().BitBtn3, Qt::LeftButton);
         },
         2},
        {"stop", [](WindowFixture& w, const TempDir&) { QTest::mouseClick(w.form1().BitBtn2, Qt::LeftButton); }},
        // A click on the seek track moves the track there; one on the volume track sets the
        // server's volume, which only the server can answer.
        {"seek",
         [](WindowFixture& w, const TempDir&) {
             QTest::mouseClick(w.form1().Image3, Qt::LeftButton, {}, {150, 6});
         }},
        {"volume",
         [](WindowFixture& w, const TempDir&) {
             QTest::mouseClick(w.form1().Image9, Qt::LeftButton, {}, {20, 2});
         }},
        {"open", [](WindowFixture& w, const TempDir& d) { OpenFile(w, WriteToneWav(d, "other.wav", 3000, 550)); }},
        // Near the end of a track the next entry is handed to the pipeline already: the pause takes it
        // back, and the pipeline is built again on the track that played, its preroll as bounded as
        // an open's.
        {"pause_with_the_next_entry_handed_over",
         [](WindowFixture& w, const TempDir&) { QTest::mouseClick(w.form1().BitBtn3, Qt::LeftButton); }, 1,
         [](WindowFixture& w, const TempDir& d) {
             const std::string first = WriteToneWav(d, "first.wav", 3000, 330);
             const std::string second = WriteToneWav(d, "second.wav", 3000, 440);
             const std::string list = d / "two.pls";
             WritePlaylistFile(list, {first, second});
             w.form1().show();
             LoadPlaylist(w, list);
             QListView* view = w.form1().ListBox1;
             const QPoint row = view->visualRect(view->model()->index(0, 0)).center();
             QTest::mouseDClick(w.form1().windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(&w.form1(), row));
             ASSERT_TRUE(
                 PumpUntil([&] { return Device(w).QueuedNext() == second && Device(w).Position() > 2300; }, kBoundMs))
                 << Device(w).FileName() << " at " << Device(w).Position() << " ms";
         }},
        {"open_twice",
         [](WindowFixture& w, const TempDir& d) {
             OpenFile(w, WriteToneWav(d, "other.wav", 3000, 550));
             Pump(1000);
             OpenFile(w, WriteToneWav(d, "third.wav", 3000, 660));
         },
         2},
    };
}

INSTANTIATE_TEST_SUITE_P(Commands, SoundServerStopped, ::testing::ValuesIn(ServerStoppedCases()),
                         [](const auto& in) { return in.param.name; });

// A server that is only slow (held up a second by a busy machine, or swapped in again) is not one
// that does not answer: the file opens once it answers, and the window answers meanwhile.
TEST(SoundServerSlow, AnOpenWaitsForAServerThatAnswersWithinASecond)
{
    TempDir dir;
    PrivatePulse pulse(dir.path() / "pulse");
    ASSERT_TRUE(pulse.Start()) << "no PulseAudio server could be started here";
    ScopedEnv server("PULSE_SERVER", pulse.server());
    const std::string first = WriteToneWav(dir, "first.wav", 5000, 330);
    const std::string second = WriteToneWav(dir, "second.wav", 5000, 440);
    WindowFixture w(true);
    OpenFile(w, first);
    ASSERT_TRUE(PumpUntil([&] { return IsPlaying(w, first) && Device(w).Position() > 300; }, kBoundMs));

    Watchdog watchdog;
    ASSERT_TRUE(pulse.Suspend());
    std::thread resume([&pulse] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        pulse.Resume();
    });
    OpenFile(w, second);
    resume.join();
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(w, second) && Device(w).Position() > 300; }, kBoundMs));
    watchdog.Stop();
    std::cout << "    longest wait of a queued call: " << watchdog.Longest().count() << " ms\n";
    EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
    EXPECT_TRUE(w.errors.isEmpty()) << Joined(w.errors);
}

}  // namespace
}  // namespace rorizu::test
