#include <gtest/gtest.h>

#include "TestKit.h"
#include "playback/ShownName.h"
#include "playlist/PlaylistFile.h"
#include "playlist/WebAddress.h"

// Which entries are web addresses, the name a station is shown by, and an address kept by Save and
// Load as a line of its own.

namespace rorizu {
namespace {

TEST(WebAddress, OnlyHttpAndHttpsWithAHostAreWebAddresses)
{
    for (const char* yes : {"http://r/live.mp3", "HTTPS://r:8000/", "hTtP://127.0.0.1:1/x?y=1"})
        EXPECT_TRUE(IsWebAddress(yes)) << yes;
    for (const char* no :
         {"http://", "http:///x", "ftp://r/a.mp3", "file:///m/a.mp3", "/m/http://r/a", "mms://r/a", "httpx://r/a", ""})
        EXPECT_FALSE(IsWebAddress(no)) << no;
}

TEST(WebAddress, AStationIsShownByItsHostAndPath)
{
    struct Case {
        const char* address;
        const char* shown;
    };
    const Case cases[] = {
        {"http://radio.example:8000/live.mp3", "radio.example:8000/live.mp3"},
        {"https://user:secret@radio.example/a/b?token=1#x", "radio.example/a/b"},
        {"http://radio.example/", "radio.example"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostAndPath(c.address), c.shown);
        EXPECT_EQ(ShownName(c.address), c.shown);
    }
    EXPECT_EQ(ShownName("/m/live.mp3"), "live.mp3") << "a path is shown by its file's name";
}

TEST(WebAddress, SaveAndLoadKeepAnAddressAsALine)
{
    test::TempDir dir("rorizu-web");
    const std::string file = (dir.path() / "radio.pls").string();
    const std::vector<std::string> entries = {"/m/a.mp3", "http://radio.example:8000/live.mp3?x=1&y=%20",
                                              "https://r/b.ogg"};
    SavePlaylistFile(file, entries);
    EXPECT_EQ(test::ReadText(file), "/m/a.mp3\r\nhttp://radio.example:8000/live.mp3?x=1&y=%20\r\nhttps://r/b.ogg\r\n");
    EXPECT_EQ(LoadPlaylistFile(file), entries);
}

}  // namespace
}  // namespace rorizu
