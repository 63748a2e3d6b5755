/*
 * Checks how a CD tray command is parsed and what Send reports when no drive can carry it out. The
 * parser is tested alone against a table of strings. The tests after it go through LinuxCdAudio
 * with chosen device paths, so that an unknown command, an absent device and a device that is no
 * CD drive each give their own result code. The last test uses the default devices, so it may move
 * a real tray.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/LinuxCdAudio.h"

namespace rorizu {
namespace {

struct ParseCase {
    const char* command;
    std::optional<CdDoorAction> expected;
};

TEST(ParseCdCommand, AcceptsTheTwoTrayCommandsInAnyCaseAndSpacing)
{
    // The accepted rows vary only letter case and the spaces or tabs around the words. A trailing
    // newline is refused, so it does not count as spacing, and closing needs the word "closed",
    // not "close".
    const ParseCase cases[] = {
        {"Set cdaudio door open wait", CdDoorAction::Open},
        {"Set cdaudio door closed wait", CdDoorAction::Close},
        {"set cdaudio door open wait", CdDoorAction::Open},
        {"SET CDAUDIO DOOR CLOSED WAIT", CdDoorAction::Close},
        {"sEt CdAuDiO dOoR oPeN wAiT", CdDoorAction::Open},
        {"  Set\tcdaudio   door open wait  ", CdDoorAction::Open},
        // Not the two commands.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"Set cdaudio door close wait", std::nullopt},
        {"Set cdaudio door open", std::nullopt},
        {"Set cdaudio door open wait now", std::nullopt},
        {"Set cdaudio door opened wait", std::nullopt},
        {"Set waveaudio door open wait", std::nullopt},
        {"Setcdaudio door open wait", std::nullopt},
        {"Set cdaudio door open wai", std::nullopt},
        {"Set cdaudio door open wait\n", std::nullopt},
        {"open", std::nullopt},
        {"Set cdaudio door ope\xD0 wait", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCdCommand(c.command), c.expected) << '"' << c.command << '"';
    }
}

TEST(LinuxCdAudio, UnknownCommandFailsBeforeTouchingAnyDevice)
{
    // /dev/null would accept the open; the parse must refuse first.
    LinuxCdAudio cd({"/dev/null"});
    EXPECT_EQ(cd.Send("Set cdaudio door ajar wait"), kCdUnknownCommand);
    EXPECT_EQ(cd.Send(""), kCdUnknownCommand);
}

TEST(LinuxCdAudio, NoSuchDeviceGivesNoDrive)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "rorizu-no-such-cdrom").string();
    ASSERT_FALSE(std::filesystem::exists(missing));
    LinuxCdAudio cd({missing, missing + "2"});
    EXPECT_EQ(cd.Send("Set cdaudio door open wait"), kCdNoDrive);
    EXPECT_EQ(cd.Send("Set cdaudio door closed wait"), kCdNoDrive);
}

TEST(LinuxCdAudio, DeviceThatIsNoCdDriveFails)
{
    // The first path is missing, so the second is tried; it opens but refuses the CD-ROM ioctls.
    LinuxCdAudio cd({"/nonexistent/cdrom", "/dev/null"});
    EXPECT_EQ(cd.Send("set cdaudio door open wait"), kCdDriveFailed);
    EXPECT_EQ(cd.Send("set cdaudio door closed wait"), kCdDriveFailed);
}

TEST(LinuxCdAudio, DefaultDeviceOnThisMachineReturnsWithoutHanging)
{
    LinuxCdAudio cd;
    const int open = cd.Send("Set cdaudio door open wait");
    const int closed = cd.Send("Set cdaudio door closed wait");
    // Both calls have returned by now, which is the point of the test. The codes are compared only
    // when neither device node exists, because with a drive they depend on the hardware.
    if (!std::filesystem::exists("/dev/cdrom") && !std::filesystem::exists("/dev/sr0")) {
        EXPECT_EQ(open, kCdNoDrive);
        EXPECT_EQ(closed, kCdNoDrive);
    }
}

}  // namespace
}  // namespace rorizu
