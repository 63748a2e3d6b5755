/*
 * Checks how dropped folders become a flat list of playable files, and the path order that list
 * follows. Each folder test builds a small tree on disk, passes paths from it to ExpandFolders
 * with the same extension list, and compares the whole result, so both a wrong entry and a wrong
 * order fail. The last test checks NaturalPathLess by itself on rows of paths that need no files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestKit.h"
#include "platform/FolderWalk.h"

namespace rorizu {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// Lower case and without the dot; names such as "track 2.MP3" must still match.
const std::vector<std::string> kSoundExtensions{"mp3", "mid", "midi", "wav", "wma", "wmv"};

class Tree {
public:
    const fs::path& root() const { return root_; }
    std::string operator()(const std::string& relative) const { return (root_ / relative).string(); }
    // Makes the parent folders first, since the stream does not create them. The content is one
    // letter, so a file can be picked only by its name and kind, not by its sound data.
    void File(const std::string& relative) const
    {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "x";
    }
    void Folder(const std::string& relative) const { fs::create_directories(root_ / relative); }

private:
    // Must stay declared before root_, which is initialised from it; members are built in the
    // order of declaration.
    test::TempDir dir_{"rorizu-walk"};
    fs::path root_ = dir_.path();
};

// A music folder as users have them: albums in subfolders, tracks numbered without leading zeros,
// extensions in any case, covers and notes beside the tracks, hidden files of file managers and
// other programs, a link back up the tree, a link to a file, an empty folder.
TEST(FolderWalk, AFolderIsTheSoundFilesUnderItInNaturalOrder)
{
    Tree t;
    // With an empty root the relative names would be created under the working directory, so the
    // test stops here.
    ASSERT_FALSE(t.root().empty());
    for (const char* f :
         {"music/track 10.mp3", "music/track 2.MP3", "music/track 1.Wav", "music/cover.jpg", "music/notes.txt",
          "music/noextension", "music/.hidden.mp3", "music/.git/objects/x.mp3", "music/Disc 2/01 intro.wma",
          "music/Disc 10/01 outro.WMV", "music/disc 3/a.mid", "music/disc 3/b.MIDI", "music/disc 3/mp3",
          "music/disc 3/c.mp3.part", "music/.mp3", "music/Disc 2/sub/deep/deeper/x.wav"})
        t.File(f);
    t.Folder("music/empty");
    // The target is resolved from the folder that holds the link, so ".." here means "music". A
    // walk that followed it without remembering where it had been would come round to the same
    // tracks again.
    fs::create_directory_symlink("..", t.root() / "music/Disc 2/loop");         // back up the tree
    fs::create_directory_symlink(t.root() / "music", t.root() / "music/self");  // onto itself
    // Nothing creates elsewhere.mp3, so this link has a fitting name but leads to no file;
    // linked.mp3 below leads to a real one and is expected.
    fs::create_symlink(t.root() / "elsewhere.mp3", t.root() / "music/dangling.mp3");
    t.File("outside/linked.mp3");
    fs::create_symlink(t.root() / "outside/linked.mp3", t.root() / "music/linked.mp3");
    // A pipe has the right extension but is no regular file, and opening it to read would block
    // until a writer came.
    ASSERT_EQ(::mkfifo(t("music/fifo.mp3").c_str(), 0600), 0);

    const Paths files = ExpandFolders({t("music")}, kSoundExtensions);
    // Files and folders are sorted together by name, without regard to case: "disc" before
    // "linked" before "track". Numbers count as numbers, so the discs come as 2, 3, 10.
    EXPECT_EQ(files, (Paths{
                         t("music/Disc 2/01 intro.wma"),
                         t("music/Disc 2/sub/deep/deeper/x.wav"),
                         t("music/disc 3/a.mid"),
                         t("music/disc 3/b.MIDI"),
                         t("music/Disc 10/01 outro.WMV"),
                         t("music/linked.mp3"),
                         t("music/track 1.Wav"),
                         t("music/track 2.MP3"),
                         t("music/track 10.mp3"),
                     }));
}

TEST(FolderWalk, FilesStayAsTheyAreAndInTheirPlaceAmongFolders)
{
    Tree t;
    ASSERT_FALSE(t.root().empty());
    t.File("a/2.mp3");
    t.File("a/1.mp3");
    t.File("b/x.wav");
    t.File("loose.txt");
    t.Folder("empty/.hidden-only");
    t.File("empty/.hidden-only/z.mp3");
    struct Case {
        const char* name;
        Paths in;
        Paths out;
    };
    // Paths given directly are passed through even with another extension or no file behind them;
    // the extension list applies only to what a folder holds. Folder "a" was filled with 2.mp3
    // first, so 1.mp3 leading shows sorting, not creation order.
    const Case cases[] = {
        {"a file, a folder, a file",
         {t("loose.txt"), t("a"), "/no/such/file.mp3"},
         {t("loose.txt"), t("a/1.mp3"), t("a/2.mp3"), "/no/such/file.mp3"}},
        {"folders in the order given", {t("b"), t("a")}, {t("b/x.wav"), t("a/1.mp3"), t("a/2.mp3")}},
        {"a folder given with a slash", {t("a") + "/"}, {t("a/1.mp3"), t("a/2.mp3")}},
        {"a folder with nothing to play adds nothing", {t("empty")}, {}},
        {"the same folder twice is walked once", {t("a"), t("a")}, {t("a/1.mp3"), t("a/2.mp3")}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpandFolders(c.in, kSoundExtensions), c.out);
    }
}

TEST(FolderWalk, AFolderThatCannotBeReadAddsWhatCouldBeRead)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder: the test needs an ordinary user";
    Tree t;
    t.File("top/1.mp3");
    t.File("top/locked/2.mp3");
    fs::permissions(t.root() / "top/locked", fs::perms::none);
    // EXPECT rather than ASSERT, so that a failure still reaches the next line, which gives the
    // permissions back; without them the folder could not be listed or emptied afterwards.
    EXPECT_EQ(ExpandFolders({t("top")}, kSoundExtensions), (Paths{t("top/1.mp3")}));
    fs::permissions(t.root() / "top/locked", fs::perms::owner_all);
}

// Paths are compared one component at a time. "x9" against "x10" is settled by 9 < 10 before "z"
// and "a" are looked at, and "a" precedes "a b" although a space sorts before a slash in plain
// bytes.
TEST(FolderWalk, NaturalOrderComparesNumbersAsNumbersFolderByFolder)
{
    // Each row is in ascending order.
    const std::vector<Paths> rows = {
        {"/m/track 2.mp3", "/m/track 10.mp3", "/m/track 100.mp3"},
        {"/m/a.mp3", "/m/B.mp3", "/m/c.mp3"},
        {"/m/1.mp3", "/m/01a.mp3", "/m/2.mp3"},
        {"/m/x9/z.mp3", "/m/x10/a.mp3"},
        {"/m/a/z.mp3", "/m/a b/a.mp3", "/m/ab.mp3"},
        {"/m/a.mp3", "/m/a.mp3.mp3"},
        {"/m/B.mp3", "/m/b.mp3"},   // same but for case: byte order decides, so the order is total
        {"/m/07.mp3", "/m/7.mp3"},  // same number: byte order decides
        {"/m/99999999999999999999999.mp3", "/m/100000000000000000000000.mp3"},  // longer than any integer
    };
    // Every pair is tried both ways and each path against itself, so a row of three gives nine
    // checks, three of them true. That demands a strict order, as std::sort needs: no path is less
    // than itself.
    for (const Paths& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            for (std::size_t j = 0; j < row.size(); ++j) {
                EXPECT_EQ(NaturalPathLess(row[i], row[j]), i < j) << row[i] << " against " << row[j];
            }
        }
    }
}

}  // namespace
}  // namespace rorizu
