// The crash-safe save as the rules see it: the system's reason for each way a save can fail, and
// the old content whole after every failure, with nothing of the attempt left in its folder. The
// tests run as root, who may write anything: the cases about rights run in a child process that
// has become "nobody", and those about a full or read-only file system on a small tmpfs of their own.
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "TestKit.h"
#include "platform/AtomicFile.h"

namespace rorizu {
namespace {

namespace fs = std::filesystem;

// The save's errno, run in a child process as nobody; nothing when this machine would not let the
// child become nobody.
std::optional<int> SaveAsNobody(const std::string& fileName, const std::string& bytes)
{
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* entry = ::getpwnam("nobody")) {
        uid = entry->pw_uid;
        gid = entry->pw_gid;
    }
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        int report = -1;
        if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid)
            report = WriteFileAtomically(fileName, bytes).value();
        const bool sent = ::write(channel[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    int report = -1;
    const bool got = ::read(channel[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got || report < 0) return std::nullopt;
    return report;
}

// A folder of the test's own, readable by nobody.
struct Scratch {
    Scratch() { fs::permissions(tmp.path(), fs::perms(0755)); }
    std::string Path(const std::string& name) const { return tmp / name; }
    test::TempDir tmp{"rorizu-atomic"};
};

class AtomicFileOnTmpfs : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    }
    Scratch scratch_;
    std::vector<std::string> mounts_;
};

// Each way a save fails, with the errno it gives; the old content of the file (where there is one)
// stays whole, and the folder holds what it held before.
TEST(AtomicFile, EachFailureGivesTheSystemsReasonAndLeavesTheFolderAsItWas)
{
    const std::string kOld = "old content\r\n";
    struct Case {
        const char* name;
        // Makes what the case needs; returns the name to save to, and the folder to look into.
        std::function<std::string(Scratch&)> setUp;
        int error;
        bool asNobody = false;
    };
    const Case cases[] = {
        {"no name at all", [](Scratch&) { return std::string(); }, ENOENT},
        {"a name ending in a slash", [](Scratch& t) { return t.Path("list.pls/"); }, EISDIR},
        {"a folder",
         [](Scratch& t) {
             fs::create_directory(t.Path("folder"));
             return t.Path("folder");
         },
         EISDIR},
        {"a name whose folder is a file",
         [&](Scratch& t) {
             test::WriteText(t.Path("plain"), kOld);
             return t.Path("plain/list.pls");
         },
         ENOTDIR},
        {"a folder that is not there", [](Scratch& t) { return t.Path("missing/list.pls"); }, ENOENT},
        {"a name longer than a folder takes", [](Scratch& t) { return t.Path(std::string(NAME_MAX + 1, 'n')); },
         ENAMETOOLONG},
        {"links that end in each other",
         [](Scratch& t) {
             fs::create_symlink("b", t.Path("a"));
             fs::create_symlink("a", t.Path("b"));
             return t.Path("a");
         },
         ELOOP},
        {"a pipe nobody reads",
         [](Scratch& t) {
             ::mkfifo(t.Path("pipe").c_str(), 0600);
             return t.Path("pipe");
         },
         ENXIO},
        {"a new file in a folder nobody may write",
         [](Scratch& t) {
             fs::create_directory(t.Path("closed"));
             fs::permissions(t.Path("closed"), fs::perms(0755));
             return t.Path("closed/list.pls");
         },
         EACCES, true},
        {"a file nobody may write, in a folder nobody may write",
         [&](Scratch& t) {
             fs::create_directory(t.Path("closed"));
             fs::permissions(t.Path("closed"), fs::perms(0755));
             test::WriteText(t.Path("closed/list.pls"), kOld);
             fs::permissions(t.Path("closed/list.pls"), fs::perms(0644));
             return t.Path("closed/list.pls");
         },
         EACCES, true},
        {"a file nobody may write, in a folder anyone may write",
         [&](Scratch& t) {
             fs::create_directory(t.Path("open"));
             fs::permissions(t.Path("open"), fs::perms(0777));
             test::WriteText(t.Path("open/list.pls"), kOld);
             fs::permissions(t.Path("open/list.pls"), fs::perms(0644));
             return t.Path("open/list.pls");
         },
         EACCES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch t;
        const std::string fileName = c.setUp(t);
        const std::string top = t.tmp.path().string();
        const fs::path folder = fileName.empty() ? fs::path(top) : fs::path(fileName).parent_path();
        std::error_code ignored;
        const std::string look = fs::is_directory(folder, ignored) ? folder.string() : top;
        const std::vector<std::string> before = test::NamesIn(look);
        const bool hadOld = fs::is_regular_file(fileName, ignored);
        std::error_code error;
        if (c.asNobody) {
            const std::optional<int> got = SaveAsNobody(fileName, "new\r\n");
            if (!got) {
                ADD_FAILURE() << "could not become nobody";
                continue;
            }
            error = std::error_code(*got, std::generic_category());
        } else {
            error = WriteFileAtomically(fileName, "new\r\n");
        }
        EXPECT_EQ(error, std::error_code(c.error, std::generic_category()))
            << error.message() << " (" << error.value() << ")";
        EXPECT_EQ(test::NamesIn(look), before);
        if (hadOld) {
            EXPECT_EQ(test::ReadText(fileName), kOld);
        }
    }
}

// The file systems that refuse a save: a full one where the old list is (its room is not there for
// a second copy) and a read-only one.
TEST_F(AtomicFileOnTmpfs, AFullOrReadOnlyFileSystemGivesItsReasonAndKeepsTheOldContent)
{
    struct Case {
        const char* name;
        unsigned long remount;
        std::string bytes;
        int error;
    };
    const Case cases[] = {
        {"full", 0, std::string(128 * 1024, 'x'), ENOSPC},
        {"read-only", MS_RDONLY, "new\r\n", EROFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string where = scratch_.Path(std::string("fs-") + c.name);
        fs::create_directories(where);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
        mounts_.push_back(where);
        const std::string file = where + "/list.pls";
        test::WriteText(file, "old\r\n");
        if (c.remount != 0) {
            ASSERT_EQ(::mount("tmpfs", where.c_str(), "tmpfs", MS_REMOUNT | c.remount, "size=64k"), 0)
                << std::strerror(errno);
        }
        EXPECT_EQ(WriteFileAtomically(file, c.bytes), std::error_code(c.error, std::generic_category()));
        EXPECT_EQ(test::ReadText(file), "old\r\n");
        EXPECT_EQ(test::NamesIn(where), std::vector<std::string>{"list.pls"});
    }
}

// What does save: a new file, a file replaced, a file saved through a link; no error, exactly the
// bytes, and no temporary file beside it.
TEST(AtomicFile, ASaveThatWorksGivesNoErrorAndExactlyTheBytes)
{
    Scratch scratch;
    const auto Path = [&](const std::string& name) { return scratch.Path(name); };
    const std::string bytes = std::string("a\r\nb\0c\r\n", 8);
    EXPECT_FALSE(WriteFileAtomically(Path("new.pls"), bytes));
    EXPECT_EQ(test::ReadText(Path("new.pls")), bytes);

    test::WriteText(Path("old.pls"), std::string(4096, 'o'));
    EXPECT_FALSE(WriteFileAtomically(Path("old.pls"), "short"));
    EXPECT_EQ(test::ReadText(Path("old.pls")), "short");

    fs::create_symlink("target.pls", Path("link.pls"));
    EXPECT_FALSE(WriteFileAtomically(Path("link.pls"), bytes));
    EXPECT_TRUE(fs::is_symlink(Path("link.pls")));
    EXPECT_EQ(test::ReadText(Path("target.pls")), bytes);
    EXPECT_EQ(test::NamesIn(scratch.tmp.path().string()),
              (std::vector<std::string>{"link.pls", "new.pls", "old.pls", "target.pls"}));
}

}  // namespace
}  // namespace rorizu
