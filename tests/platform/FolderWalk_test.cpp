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
        // Names the same but for case or zeros are told apart where they stand: one folder's files
        // all come before the next one's.
        {"/m/A/z.mp3", "/m/a/b.mp3", "/m/a/c.mp3"},
        {"/m/07/z.mp3", "/m/7/a.mp3"},
    };
    for (const Paths& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            for (std::size_t j = 0; j < row.size(); ++j) {
                EXPECT_EQ(NaturalPathLess(row[i], row[j]), i < j) << row[i] << " against " << row[j];
            }
        }
    }
}

// The walk's own order is the one NaturalPathLess gives, folders that differ only in case or in
// leading zeros among them.
TEST(FolderWalk, TheWalkFollowsNaturalOrderFolderByFolder)
{
    Tree t;
    for (const char* f : {"m/A/z.mp3", "m/a/b.mp3", "m/a/c.mp3", "m/07/z.mp3", "m/7/a.mp3", "m/7.mp3", "m/b.mp3",
                          "m/B.mp3", "m/a b/x.mp3", "m/ab.mp3"})
        t.File(f);
    const Paths files = ExpandFolders({t("m")}, kSoundExtensions);
    EXPECT_EQ(files, (Paths{t("m/07/z.mp3"), t("m/7/a.mp3"), t("m/7.mp3"), t("m/A/z.mp3"), t("m/a/b.mp3"),
                            t("m/a/c.mp3"), t("m/a b/x.mp3"), t("m/ab.mp3"), t("m/B.mp3"), t("m/b.mp3")}));
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
                               [](const std::string& a, const std::string& b) { return NaturalPathLess(a, b); }));
}

// A file is handed on as soon as its place is known, before the walk reads what comes after it: a
// file made from inside the hand-on, in a folder later in the order, is found too.
TEST(FolderWalk, EachFileIsHandedOnBeforeWhatFollowsItIsRead)
{
    Tree t;
    t.File("a/1.mp3");
    t.File("a/sub/1.mp3");
    t.File("b/1.mp3");
    Paths found;
    WalkFolders(
        {t("a"), t("b")}, kSoundExtensions,
        [&](std::string path) {
            if (path == t("a/1.mp3")) {
                t.File("a/sub/2.mp3");
                t.File("b/2.mp3");
            }
            found.push_back(std::move(path));
        },
        [] { return false; });
    EXPECT_EQ(found, (Paths{t("a/1.mp3"), t("a/sub/1.mp3"), t("a/sub/2.mp3"), t("b/1.mp3"), t("b/2.mp3")}));
}

// Asked to stop, the walk ends where it stands, with what it found so far the start of the whole.
TEST(FolderWalk, AWalkAskedToStopEndsWithTheStartOfTheWhole)
{
    Tree t;
    for (const char* f : {"a/1.mp3", "a/2.mp3", "a/x/1.mp3", "b/1.mp3", "b/2.mp3"}) t.File(f);
    const Paths in = {t("a"), t("loose.mp3"), t("b")};
    const Paths whole = ExpandFolders(in, kSoundExtensions);
    ASSERT_EQ(whole.size(), 6u);
    for (std::size_t stopAfter : {0u, 1u, 3u, 4u, 6u}) {
        SCOPED_TRACE(stopAfter);
        Paths found;
        int askedAfterStop = 0;
        WalkFolders(
            in, kSoundExtensions, [&](std::string path) { found.push_back(std::move(path)); },
            [&] {
                if (found.size() < stopAfter) return false;
                ++askedAfterStop;
                return true;
            });
        EXPECT_EQ(found, Paths(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(stopAfter)));
        if (stopAfter < whole.size()) {
            EXPECT_EQ(askedAfterStop, 1) << "it ends at the first yes";
        }
    }
}

TEST(FolderWalk, AnyFolderAmongTellsAWalkIsNeeded)
{
    Tree t;
    t.File("a/1.mp3");
    t.File("file.mp3");
    fs::create_directory_symlink(t.root() / "a", t.root() / "link");
    struct Case {
        const char* name;
        Paths in;
        bool folder;
    };
    const Case cases[] = {
        {"files", {t("file.mp3"), t("a/1.mp3")}, false},
        {"a path that names nothing", {"/no/such/folder"}, false},
        {"a folder after a file", {t("file.mp3"), t("a")}, true},
        {"a link to a folder", {t("link")}, true},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(AnyFolderAmong(c.in), c.folder) << c.name;
}

}  // namespace
}  // namespace rorizu
