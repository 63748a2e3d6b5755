/*
 * Checks how a list of paths becomes CR LF text and back, first in memory and then through real
 * files. The text tests compare strings and touch no disk. The fixture tests save or load inside a
 * temporary folder, then compare bytes, modes and the sorted names in the folder, so that a stray
 * file fails a test as surely as a wrong byte. Two of them mount a small tmpfs to make a save
 * fail, and skip themselves where mounting is refused.
 */
#include "TestKit.h"
#include "playback/ShownName.h"
#include "playlist/PlaylistFile.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace rorizu {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

// A file that cannot be opened reads as an empty string, just like an empty file, so a test that
// expects no bytes must also check that the file exists.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT_TRUE returns from this helper and not from the test: the failure is recorded and the
// caller runs on.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Sorted because a directory iterator gives names in no fixed order. Comparing the whole list also
// catches leftovers, whatever they are called.
std::vector<std::string> FolderNames(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs `action`, which must throw E whose message holds every one of `parts`.
template <typename E>
void ExpectErrorNaming(const std::function<void()>& action, const std::vector<std::string>& parts)
{
    // An exception of another type is not caught here: it leaves the helper, and GoogleTest fails
    // the test with it.
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const E& error) {
        const std::string message = error.what();
        for (const std::string& part : parts) {
            EXPECT_NE(message.find(part), std::string::npos)
                << "message \"" << message << "\" lacks \"" << part << "\"";
        }
    }
}

class PlaylistFileTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The last mount goes first, so one made inside another is released before the outer one.
        // TearDown runs while tmp_ still exists, and MNT_DETACH works on a busy mount too.
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
            ::umount2(it->c_str(), MNT_DETACH);
        }
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // A tiny tmpfs inside the test folder; false when this machine will not let us mount.
    bool MountTmpfs(const std::string& where, const char* options)
    {
        fs::create_directory(where);
        // On failure errno holds the reason, and the callers print it in their skip message, so
        // nothing that may change it belongs before the return. A failed mount is not recorded for
        // TearDown.
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options) != 0) {
            return false;
        }
        mounts_.push_back(where);
        return true;
    }

    // Must stay ahead of dir_, which is initialised from it: members are built in declaration
    // order.
    test::TempDir tmp_{"rorizu-pls"};
    std::string dir_ = tmp_.path().string();
    std::vector<std::string> mounts_;
};

TEST(PlaylistText, SerializesEveryLineWithCrLfAndNothingElse)
{
    struct Case {
        Entries paths;
        std::string bytes;
    };
    // A break ends an entry and does not merely separate two, which tells no entries (no bytes)
    // from one empty entry (a bare CR LF). An empty entry at the end therefore survives.
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "a\r\n"},
        {{""}, "\r\n"},
        {{"", "b", ""}, "\r\nb\r\n\r\n"},
        {{"C:\\Music\\a.mp3", "/home/u/01: Intro.mp3"}, "C:\\Music\\a.mp3\r\n/home/u/01: Intro.mp3\r\n"},
        {{" lead\tand trail ", "\xFF\xC0"}, " lead\tand trail \r\n\xFF\xC0\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerializePlaylist(c.paths), c.bytes) << ::testing::PrintToString(c.paths);
    }
}

TEST(PlaylistText, ParsesEveryKindOfLineBreak)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        Entries entries;
    };
    // CR LF is one break, but LF CR is two: in "a\n\rb" the LF ends "a" and the CR ends an empty
    // entry, giving "a", "" and "b". Text after the last break is still an entry, so "a\r\nb"
    // reads like "a\r\nb\r\n". The s suffix keeps the bytes behind a NUL, where a plain literal
    // would be cut.
    const Case cases[] = {
        {"empty text", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone LF", "a\nb\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"mixed breaks", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"LF CR at the end", "a\n\r", {"a", ""}},
        {"CR CR is two breaks", "a\r\rb", {"a", "", "b"}},
        {"CR LF LF", "a\r\n\nb", {"a", "", "b"}},
        {"final break adds no entry", "a\r\n", {"a"}},
        {"no final break", "a\r\nb", {"a", "b"}},
        {"lone break is one empty entry", "\r\n", {""}},
        {"empty line between two", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"NUL ends the text", "a\r\nb\0c\r\nd\r\n"s, {"a", "b"}},
        {"NUL first", "\0a\r\n"s, {}},
        {"NUL right after a break", "a\r\n\0b"s, {"a"}},
        {"nothing trimmed", "  a \t\r\n[playlist]\r\nFile1=x\r\n", {"  a \t", "[playlist]", "File1=x"}},
        {"odd bytes kept", "\xFF\xC0\r\n\x01\x7F", {"\xFF\xC0", "\x01\x7F"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsePlaylistText(c.bytes), c.entries) << c.what;
    }
}

TEST(PlaylistText, RefusesPathsThatCannotComeBackWholeAndShowsThemReadably)
{
    using namespace std::string_literals;
    // The message names the entry by number and shows its breaks as escapes, since a raw break
    // would split the error box's text and a NUL would end it.
    const std::pair<std::string, std::string> cases[] = {
        {"/m/a\rb.mp3", "\"/m/a\\rb.mp3\""},
        {"/m/a\nb.mp3", "\"/m/a\\nb.mp3\""},
        {"/m/ab.mp3\r\n", "\"/m/ab.mp3\\r\\n\""},
        {"/m/a\0b.mp3"s, "\"/m/a\\0b.mp3\""},
    };
    // The bad path stands second, so entries are numbered from one. The blank after the number in
    // the expected text keeps "entry 20" from passing for it.
    for (const auto& [bad, shown] : cases) {
        ExpectErrorNaming<EFCreateError>(
            [&] {
                SerializePlaylist({"/m/ok.mp3", bad, "/m/z.mp3"});
            },
            {"entry 2 ", shown});
    }
}

TEST(PlaylistText, ChosenNameGetsExtensionUnlessItEndsInExactlyPls)
{
    // The last four bytes decide, case included: "party.PLS" becomes "party.PLS.pls", and a
    // trailing blank also earns a new extension. A name that is just ".pls" stays, while "pls"
    // without the dot does not count.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Lists\\party", "C:\\Lists\\party.pls"},
        {"C:\\Lists\\party.pls", "C:\\Lists\\party.pls"},
        {"C:\\Lists\\party.PLS", "C:\\Lists\\party.PLS.pls"},
        {"C:\\Lists\\party.pls.txt", "C:\\Lists\\party.pls.txt.pls"},
        {"/home/u/party", "/home/u/party.pls"},
        {"/home/u/party.pls", "/home/u/party.pls"},
        {"/home/u/party.Pls", "/home/u/party.Pls.pls"},
        {"/home/u/party.pls.txt", "/home/u/party.pls.txt.pls"},
        {"/home/u/.pls", "/home/u/.pls"},
        {"/home/u/pls", "/home/u/pls.pls"},
        {"/home/u/party.pls ", "/home/u/party.pls .pls"},
    };
    for (const auto& [chosen, written] : cases) {
        EXPECT_EQ(PlaylistFileNameFor(chosen), written) << chosen;
    }
}

TEST(PlaylistText, ExtractFileNameSplitsAtSlashesAndTheLeadingDriveOnly)
{
    // A drive is one letter and a colon at the very start: "a:b" gives "b", while "1:x" and "ab:c"
    // stay whole, as does "D:x.mp3" behind a folder. Both kinds of slash split, and a path ending
    // in one has an empty name.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Music\\a.mp3", "a.mp3"},
        {"D:song.wav", "song.wav"},
        {"song.wav", "song.wav"},
        {"C:\\Music\\", ""},
        {"/home/u/a.mp3", "a.mp3"},
        {"/home/u/01: Intro.mp3", "01: Intro.mp3"},
        {"01: Intro.mp3", "01: Intro.mp3"},
        {"a:b", "b"},
        {"ab:c", "ab:c"},
        {"1:x", "1:x"},
        {":x", ":x"},
        {"C:", ""},
        {"/home/u/D:x.mp3", "D:x.mp3"},
        {"C:/Music/mixed\\a.mp3", "a.mp3"},
        {"/home/u/", ""},
        {"", ""},
        {"/\xD0\x9C\xD1\x83\xD0\xB7/\xFF\xC0.mp3", "\xFF\xC0.mp3"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(ExtractFileName(path), name) << path;
    }
    // The list shows a playlist line of megabytes by the start of its name.
    const std::string longName = std::string(10'000'000, 'x') + ".mp3";
    EXPECT_EQ(ExtractFileName("C:\\Music\\" + longName), longName.substr(0, kShownNameBytes));
}

TEST_F(PlaylistFileTest, SavedFileHoldsExactlyTheSerializedBytes)
{
    const std::string file = Path("list.pls");
    SavePlaylistFile(file, {"/m/a.mp3", "", "C:\\b.wav"});
    EXPECT_EQ(ReadBytes(file), "/m/a.mp3\r\n\r\nC:\\b.wav\r\n");

    SavePlaylistFile(file, {});
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(FolderNames(dir_), std::vector<std::string>{"list.pls"});
}

TEST_F(PlaylistFileTest, OddPathsComeBackUnchangedThroughARealFile)
{
    // None of these holds CR, LF or NUL, the bytes that end an entry or the text. Everything else
    // is plain data, even invalid UTF-8 and lines that look like INI.
    const Entries paths = {
        "/home/u/\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0/\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3",
        "/home/u/\xFF\xC0\x80 invalid utf8.wav",
        "\xCF\xE5\xF1\xED\xFF.mp3",  // Windows-1251 bytes
        "\tleading tab and trailing spaces  ",
        "C:\\Music\\back\\slashes.wma",
        "/home/u/01: Intro.mp3",
        "",
        "relative/path.mid",
        "[playlist]",
        "File1=/not/a/path",
        std::string(5000, 'x'),
    };
    const std::string file = Path("odd.pls");
    SavePlaylistFile(file, paths);
    EXPECT_EQ(LoadPlaylistFile(file), paths);
}

TEST_F(PlaylistFileTest, LoadReadsFilesLargerThanOneReadWithABreakAcrossTheSeam)
{
    // 65535 bytes of text and then CR LF: the break straddles a 64 KiB boundary.
    const std::string first(65535, 'a');
    const std::string file = Path("big.pls");
    std::string bytes = first + "\r\nsecond\nthird";
    for (int i = 0; i < 20000; ++i) {
        bytes += "\r\n/music/track" + std::to_string(i) + ".mp3";
    }
    WriteBytes(file, bytes);
    const Entries loaded = LoadPlaylistFile(file);
    // The three leading lines and 20000 tracks, the last of which has no break after it. If the CR
    // and LF on the two sides of the boundary were taken as two breaks, an empty entry would land
    // at index 1 and the count would be 20004.
    ASSERT_EQ(loaded.size(), 20003u);
    EXPECT_EQ(loaded[0], first);
    EXPECT_EQ(loaded[1], "second");
    EXPECT_EQ(loaded[2], "third");
    EXPECT_EQ(loaded.back(), "/music/track19999.mp3");
}

TEST_F(PlaylistFileTest, RefusedPathWritesNothingAndKeepsTheOldFile)
{
    const std::string fresh = Path("fresh.pls");
    ExpectErrorNaming<EFCreateError>(
        [&] {
            SavePlaylistFile(fresh, {"/a.mp3", "/b\n.mp3"});
        },
        {"entry 2 ", "/b\\n.mp3"});
    EXPECT_FALSE(fs::exists(fresh));

    const std::string old = Path("old.pls");
    WriteBytes(old, "/keep/me.mp3\r\n");
    ExpectErrorNaming<EFCreateError>([&] { SavePlaylistFile(old, {"/x\r.mp3"}); }, {"entry 1 "});
    EXPECT_EQ(ReadBytes(old), "/keep/me.mp3\r\n");
    // With old.pls alone in the folder, neither refused save has left anything behind.
    EXPECT_EQ(FolderNames(dir_), std::vector<std::string>{"old.pls"});
}

TEST_F(PlaylistFileTest, FailedSaveNamesThePathAndReasonAndLeavesTheFolderAsItWas)
{
    WriteBytes(Path("file.pls"), "/old/a.mp3\r\n");
    fs::create_directory(Path("folder.pls"));
    WriteBytes(Path("folder.pls/inside.mp3"), "x");
    // With ".pls" this makes 304 bytes, above the 255 that common Linux file systems allow for one
    // name.
    const std::string longName(300, 'n');

    struct Case {
        std::string target;
        std::string reason;
    };
    const Case cases[] = {
        {Path("file.pls/sub.pls"), "Not a directory"},   {Path("missing/list.pls"), "No such file or directory"},
        {Path("folder.pls"), "Is a directory"},          {Path("folder.pls/"), "Is a directory"},
        {Path(longName + ".pls"), "File name too long"}, {"", "No such file or directory"},
    };
    const auto before = FolderNames(dir_);
    for (const Case& c : cases) {
        try {
            SavePlaylistFile(c.target, {"/new/b.mp3"});
            ADD_FAILURE() << "saved to " << c.target;
        } catch (const EFCreateError& error) {
            // The whole message is compared: the target appears as it was given, trailing slash
            // included, and an empty one shows as a bare pair of quotes.
            EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + c.target + "\". " + c.reason);
        }
    }
    EXPECT_EQ(FolderNames(dir_), before);
    EXPECT_EQ(ReadBytes(Path("file.pls")), "/old/a.mp3\r\n");
    EXPECT_EQ(FolderNames(Path("folder.pls")), std::vector<std::string>{"inside.mp3"});
}

TEST_F(PlaylistFileTest, FullFileSystemKeepsTheOldFileWhole)
{
    const std::string mountPoint = Path("small");
    if (!MountTmpfs(mountPoint, "size=64k")) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    }
    const std::string file = mountPoint + "/list.pls";
    const std::string oldBytes = "/old/one.mp3\r\n/old/two.mp3\r\n";
    WriteBytes(file, oldBytes);

    Entries many;
    for (int i = 0; i < 4000; ++i) {
        many.push_back("/music/a rather long folder name/track number " + std::to_string(i) + ".mp3");
    }
    // Guards the premise of the test: a list that fitted would not fail. A line takes at least 53
    // bytes, so 4000 of them need over 200,000 against the 65,536 of the mount.
    ASSERT_GT(SerializePlaylist(many).size(), 64u * 1024u);
    ExpectErrorNaming<EFCreateError>([&] { SavePlaylistFile(file, many); },
                                     {"Cannot create file \"" + file + "\"", "No space left on device"});
    EXPECT_EQ(ReadBytes(file), oldBytes);
    EXPECT_EQ(FolderNames(mountPoint), std::vector<std::string>{"list.pls"});

    // Once the list fits, the same file system takes it.
    SavePlaylistFile(file, {"/fits.mp3"});
    EXPECT_EQ(ReadBytes(file), "/fits.mp3\r\n");
}

TEST_F(PlaylistFileTest, ReadOnlyFileSystemKeepsTheOldFileWhole)
{
    // Root ignores permission bits, so a read-only mount is what refuses us here.
    const std::string mountPoint = Path("ro");
    if (!MountTmpfs(mountPoint, "size=64k")) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    }
    const std::string file = mountPoint + "/list.pls";
    WriteBytes(file, "/old.mp3\r\n");
    // The old file has to be written before this, as nothing can be afterwards. MS_REMOUNT changes
    // the existing mount and adds none, so mounts_ needs no second entry.
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
        << std::strerror(errno);

    ExpectErrorNaming<EFCreateError>([&] { SavePlaylistFile(file, {"/new.mp3"}); },
                                     {"Cannot create file \"" + file + "\"", "Read-only file system"});
    EXPECT_EQ(ReadBytes(file), "/old.mp3\r\n");
    EXPECT_EQ(FolderNames(mountPoint), std::vector<std::string>{"list.pls"});
}

TEST_F(PlaylistFileTest, ReplacingKeepsTheModeAndCreatingHonoursTheUmask)
{
    const std::string existing = Path("shared.pls");
    WriteBytes(existing, "/old.mp3\r\n");
    // Set outright because the mode WriteBytes leaves depends on the umask. 0640 also differs from
    // the 0644 that a new file gets under a umask of 022.
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    SavePlaylistFile(existing, {"/new.mp3"});
    EXPECT_EQ(ModeOf(existing), 0640u);
    EXPECT_EQ(ReadBytes(existing), "/new.mp3\r\n");

    // A new file gets 0666 less the umask: 022 gives 0644, 077 gives 0600 and 002 gives 0664. The
    // name carries the mask in decimal, fresh18.pls for 022, so each round creates a file and
    // replaces none.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const std::string fresh = Path("fresh" + std::to_string(mask) + ".pls");
        // The umask belongs to the whole process, so it is changed for the save alone and then put
        // back.
        const mode_t previous = ::umask(mask);
        SavePlaylistFile(fresh, {"/a.mp3"});
        ::umask(previous);
        EXPECT_EQ(ModeOf(fresh), 0666u & ~mask) << "umask " << std::oct << mask;
    }
}

TEST_F(PlaylistFileTest, SavingThroughASymlinkUpdatesItsTargetAndKeepsTheLink)
{
    fs::create_directory(Path("real"));
    const std::string target = Path("real/list.pls");
    const std::string link = Path("link.pls");
    WriteBytes(target, "/old.mp3\r\n");
    fs::create_symlink(target, link);

    SavePlaylistFile(link, {"/new.mp3"});
    // A save that replaced the name itself would turn the link into a regular file and leave the
    // target with its old bytes.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "/new.mp3\r\n");
    EXPECT_EQ(FolderNames(Path("real")), std::vector<std::string>{"list.pls"});
}

TEST_F(PlaylistFileTest, SavingOntoADeviceOrPipeWritesIntoItInsteadOfReplacingIt)
{
    // /dev/null must stay a device even when root saves a playlist onto it.
    const std::string device = Path("null.pls");
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    SavePlaylistFile(device, {"/a.mp3"});
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_TRUE(fs::is_symlink(device));

    const std::string fifo = Path("pipe.pls");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody has the FIFO open for reading. A non-blocking open for writing then fails at once
    // with ENXIO, whose text is expected here, where a blocking one would hang the test.
    ExpectErrorNaming<EFCreateError>([&] { SavePlaylistFile(fifo, {"/a.mp3"}); },
                                     {"Cannot create file \"" + fifo + "\"", "No such device or address"});
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"null.pls", "pipe.pls"}));
}

TEST_F(PlaylistFileTest, LoadErrorsNameThePathAndTheReason)
{
    // Only a regular file is read: a FIFO would wait for its writer, a device may never end.
    const std::string fifo = Path("pipe.pls");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = Path("huge.pls");
    WriteBytes(huge, "/a.mp3\r\n");
    // One byte over the limit: 64 << 20 is 67,108,864. Resizing spares the test from writing that
    // many bytes.
    fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {Path("missing.pls"), "No such file or directory"},
        {dir_, "Is a directory"},
        {Path("missing/x.pls"), "No such file or directory"},
        {fifo, "It is a FIFO, not a regular file"},
        {"/dev/zero", "It is a device, not a regular file"},
        {huge, "It is larger than 64 MiB, more than any playlist holds"},
    };
    for (const auto& c : cases) {
        try {
            LoadPlaylistFile(c.path);
            ADD_FAILURE() << "loaded " << c.path;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + c.path + "\". " + c.reason);
        }
    }
}

TEST_F(PlaylistFileTest, LoadOfAnEmptyFileGivesNoEntries)
{
    WriteBytes(Path("empty.pls"), "");
    // No bytes mean no entries, not one empty entry.
    EXPECT_EQ(LoadPlaylistFile(Path("empty.pls")), Entries{});
}

}  // namespace
}  // namespace rorizu
