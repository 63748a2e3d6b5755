// Saving a playlist as an ordinary user: what the user may not write stays as it was, what the user
// may write is written, whoever owns the folder, and links are saved through. The tests run as root,
// which may write anything, so each save runs in a child process that has become "nobody".
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TestKit.h"
#include "playlist/PlaylistFile.h"

namespace rorizu {
namespace {

namespace fs = std::filesystem;

struct Nobody {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

Nobody FindNobody()
{
    Nobody nobody;
    if (const passwd* entry = ::getpwnam("nobody")) {
        nobody.uid = entry->pw_uid;
        nobody.gid = entry->pw_gid;
    }
    return nobody;
}

// What a save run as "nobody" gave: nothing when it saved, else the error's text.
struct Outcome {
    bool ran = false;  // false: this machine would not let the child become nobody
    std::optional<std::string> error;
};

// Saves `paths` to `fileName` in a child process that has dropped every privilege to nobody's.
Outcome SaveAsNobody(const std::string& fileName, const std::vector<std::string>& paths, const Nobody& nobody)
{
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string report;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0 ||
            ::geteuid() != nobody.uid) {
            report = "X";
        } else {
            try {
                SavePlaylistFile(fileName, paths);
                report = "S";
            } catch (const EFCreateError& error) {
                report = std::string("E") + error.what();
            } catch (...) {
                report = "Uanother exception";
            }
        }
        const char* data = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (report.empty() || report[0] == 'X') return {};
    if (report[0] == 'S') return {true, std::nullopt};
    return {true, report.substr(1)};
}

// The cases' set-up helpers are public: the tables' lambdas call them on the fixture.
class SaveAsUser : public ::testing::Test {
public:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "these cases need root to make another user's files and to become nobody";
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // A folder of `owner` with `mode`.
    void Folder(const std::string& name, uid_t owner, gid_t group, mode_t mode) const
    {
        fs::create_directory(Path(name));
        ASSERT_EQ(::chown(Path(name).c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(Path(name).c_str(), mode), 0);
    }
    // A playlist file of `owner` with `mode`, holding the old list.
    void OldList(const std::string& name, uid_t owner, gid_t group, mode_t mode) const
    {
        test::WriteText(Path(name), kOld);
        ASSERT_EQ(::chown(Path(name).c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(Path(name).c_str(), mode), 0);
    }
    struct stat Info(const std::string& name) const
    {
        struct stat info {};
        EXPECT_EQ(::lstat(Path(name).c_str(), &info), 0) << name;
        return info;
    }

    static constexpr const char* kOld = "/old/one.mp3\r\n";
    static constexpr const char* kNew = "/new/two.mp3\r\n";
    const Nobody nobody_ = FindNobody();
    test::TempDir tmp_{"rorizu-rights"};
    std::string dir_ = tmp_.path().string();
};

// The user may not write the file itself: the save is refused, whatever the folder allows, and the
// file keeps its list, its owner and its mode.
TEST_F(SaveAsUser, AFileTheUserMayNotWriteIsLeftAsItWas)
{
    struct Case {
        const char* name;
        uid_t fileOwner;  // 0 root, else nobody
        mode_t fileMode;
        mode_t folderMode;
        bool folderOfNobody;
    };
    const Nobody n = nobody_;
    const Case cases[] = {
        {"the user's own file, write-protected, in the user's folder", n.uid, 0444, 0755, true},
        {"someone else's file, read-only to others, in the user's folder", 0, 0644, 0755, true},
        {"someone else's file in a folder everybody may write", 0, 0644, 0777, false},
        {"someone else's file in a sticky folder everybody may write", 0, 0644, 01777, false},
        {"someone else's file in a folder the user may not write", 0, 0644, 0755, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("f"));
        Folder("f", c.folderOfNobody ? n.uid : 0, c.folderOfNobody ? n.gid : 0, c.folderMode);
        const gid_t fileGroup = c.fileOwner == 0 ? 0 : n.gid;
        OldList("f/list.pls", c.fileOwner, fileGroup, c.fileMode);

        const Outcome outcome = SaveAsNobody(Path("f/list.pls"), {"/new/two.mp3"}, n);
        if (!outcome.ran) GTEST_SKIP() << "this machine does not let a process become nobody";
        EXPECT_EQ(outcome.error.value_or("(saved)"),
                  "Cannot create file \"" + Path("f/list.pls") + "\". Permission denied");
        EXPECT_EQ(test::ReadText(Path("f/list.pls")), kOld);
        const struct stat info = Info("f/list.pls");
        EXPECT_EQ(info.st_uid, c.fileOwner) << "the file changed hands";
        EXPECT_EQ(info.st_gid, fileGroup);
        EXPECT_EQ(info.st_mode & 07777, c.fileMode);
        EXPECT_EQ(test::NamesIn(Path("f")), std::vector<std::string>{"list.pls"}) << "nothing left behind";
    }
}

// The user may write the file: it gets the new list and keeps its owner, group and mode, whether
// the folder would let a replacement be made next to it or not.
TEST_F(SaveAsUser, AFileTheUserMayWriteIsWrittenAndKeepsItsOwnerAndMode)
{
    struct Case {
        const char* name;
        uid_t fileOwner;
        mode_t fileMode;
        uid_t folderOwner;
        mode_t folderMode;
    };
    const Nobody n = nobody_;
    const Case cases[] = {
        {"the user's own file in the user's folder", n.uid, 0640, n.uid, 0755},
        {"the user's own file in a folder the user may not write", n.uid, 0644, 0, 0755},
        {"someone else's file open to all, in the user's folder", 0, 0666, n.uid, 0755},
        {"someone else's file open to all, in a folder the user may not write", 0, 0666, 0, 0755},
        {"someone else's file open to all, in a sticky folder", 0, 0666, 0, 01777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("f"));
        Folder("f", c.folderOwner, c.folderOwner == 0 ? 0 : n.gid, c.folderMode);
        const gid_t fileGroup = c.fileOwner == 0 ? 0 : n.gid;
        OldList("f/list.pls", c.fileOwner, fileGroup, c.fileMode);

        const Outcome outcome = SaveAsNobody(Path("f/list.pls"), {"/new/two.mp3"}, n);
        if (!outcome.ran) GTEST_SKIP() << "this machine does not let a process become nobody";
        EXPECT_FALSE(outcome.error.has_value()) << *outcome.error;
        EXPECT_EQ(test::ReadText(Path("f/list.pls")), kNew);
        const struct stat info = Info("f/list.pls");
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, c.fileOwner) << "the file changed hands";
        EXPECT_EQ(info.st_gid, fileGroup);
        EXPECT_EQ(info.st_mode & 07777, c.fileMode);
        EXPECT_EQ(test::NamesIn(Path("f")), std::vector<std::string>{"list.pls"}) << "nothing left behind";
    }
}

TEST_F(SaveAsUser, ANewFileNeedsAFolderTheUserMayWrite)
{
    const Nobody n = nobody_;
    Folder("theirs", 0, 0, 0755);
    Folder("mine", n.uid, n.gid, 0755);
    Outcome outcome = SaveAsNobody(Path("theirs/list.pls"), {"/new/two.mp3"}, n);
    if (!outcome.ran) GTEST_SKIP() << "this machine does not let a process become nobody";
    EXPECT_EQ(outcome.error.value_or("(saved)"),
              "Cannot create file \"" + Path("theirs/list.pls") + "\". Permission denied");
    EXPECT_TRUE(test::NamesIn(Path("theirs")).empty());

    outcome = SaveAsNobody(Path("mine/list.pls"), {"/new/two.mp3"}, n);
    EXPECT_FALSE(outcome.error.has_value()) << *outcome.error;
    EXPECT_EQ(test::ReadText(Path("mine/list.pls")), kNew);
    EXPECT_EQ(Info("mine/list.pls").st_uid, n.uid);
}

// A link is saved through to the file it names, also when that file does not exist yet; the link
// stays a link.
TEST_F(SaveAsUser, ALinkIsSavedThroughToTheFileItNames)
{
    const Nobody n = nobody_;
    struct Case {
        const char* name;
        std::function<void(SaveAsUser&)> make;  // makes "links/list.pls" and what it leads to
        const char* written;                    // the file that must hold the new list, from the test folder
        const char* error;                      // or the reason of the error
    };
    const Case cases[] = {
        {"to an existing file in another folder",
         [](SaveAsUser& t) {
             t.OldList("real/list.pls", t.nobody_.uid, t.nobody_.gid, 0644);
             fs::create_symlink(t.Path("real/list.pls"), t.Path("links/list.pls"));
         },
         "real/list.pls", nullptr},
        {"to a file not made yet",
         [](SaveAsUser& t) { fs::create_symlink(t.Path("real/new.pls"), t.Path("links/list.pls")); }, "real/new.pls",
         nullptr},
        {"relative, to a file not made yet",
         [](SaveAsUser& t) { fs::create_symlink("../real/new.pls", t.Path("links/list.pls")); }, "real/new.pls",
         nullptr},
        {"through a second link, to a file not made yet",
         [](SaveAsUser& t) {
             fs::create_symlink("second.pls", t.Path("links/list.pls"));
             fs::create_symlink(t.Path("real/new.pls"), t.Path("links/second.pls"));
         },
         "real/new.pls", nullptr},
        {"to a file in a folder that does not exist",
         [](SaveAsUser& t) { fs::create_symlink(t.Path("nowhere/new.pls"), t.Path("links/list.pls")); }, nullptr,
         "No such file or directory"},
        {"in a loop",
         [](SaveAsUser& t) {
             fs::create_symlink("other.pls", t.Path("links/list.pls"));
             fs::create_symlink("list.pls", t.Path("links/other.pls"));
         },
         nullptr, "Too many levels of symbolic links"},
        {"to someone else's file the user may not write",
         [](SaveAsUser& t) {
             t.OldList("real/list.pls", 0, 0, 0644);
             fs::create_symlink(t.Path("real/list.pls"), t.Path("links/list.pls"));
         },
         nullptr, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("links"));
        fs::remove_all(Path("real"));
        Folder("links", n.uid, n.gid, 0755);
        Folder("real", n.uid, n.gid, 0755);
        c.make(*this);
        const auto linksBefore = test::NamesIn(Path("links"));
        const auto realBefore = test::NamesIn(Path("real"));

        const Outcome outcome = SaveAsNobody(Path("links/list.pls"), {"/new/two.mp3"}, n);
        if (!outcome.ran) GTEST_SKIP() << "this machine does not let a process become nobody";
        EXPECT_TRUE(fs::is_symlink(Path("links/list.pls"))) << "the link was replaced";
        EXPECT_EQ(test::NamesIn(Path("links")), linksBefore);
        if (c.written) {
            EXPECT_FALSE(outcome.error.has_value()) << *outcome.error;
            EXPECT_EQ(test::ReadText(Path(c.written)), kNew);
            EXPECT_EQ(Info(c.written).st_uid, n.uid);
            EXPECT_EQ(test::NamesIn(Path("real")).size(), 1u) << "nothing left behind";
        } else {
            EXPECT_EQ(outcome.error.value_or("(saved)"),
                      "Cannot create file \"" + Path("links/list.pls") + "\". " + c.error);
            EXPECT_EQ(test::NamesIn(Path("real")), realBefore);
            if (fs::exists(Path("real/list.pls"))) {
                EXPECT_EQ(test::ReadText(Path("real/list.pls")), kOld);
            }
        }
    }
}

// A file with two names is one file: saving under either name gives both the new list.
TEST_F(SaveAsUser, AFileWithTwoNamesStaysOneFile)
{
    const Nobody n = nobody_;
    Folder("f", n.uid, n.gid, 0755);
    OldList("f/list.pls", n.uid, n.gid, 0644);
    ASSERT_EQ(::link(Path("f/list.pls").c_str(), Path("f/also.pls").c_str()), 0);
    const Outcome outcome = SaveAsNobody(Path("f/also.pls"), {"/new/two.mp3"}, n);
    if (!outcome.ran) GTEST_SKIP() << "this machine does not let a process become nobody";
    EXPECT_FALSE(outcome.error.has_value()) << *outcome.error;
    EXPECT_EQ(test::ReadText(Path("f/list.pls")), kNew);
    EXPECT_EQ(test::ReadText(Path("f/also.pls")), kNew);
    EXPECT_EQ(Info("f/list.pls").st_ino, Info("f/also.pls").st_ino);
    EXPECT_EQ(Info("f/list.pls").st_nlink, 2u);
}

}  // namespace
}  // namespace rorizu
