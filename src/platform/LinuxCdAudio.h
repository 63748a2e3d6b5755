#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CdAudio.h"

namespace rorizu {

enum class CdDoorAction { Open, Close };

// Error codes of LinuxCdAudio::Send; 0 is success.
enum CdError : int {
    kCdUnknownCommand = 1,
    kCdNoDrive = 2,
    kCdDriveFailed = 3,
};

// "set cdaudio door open wait" / "set cdaudio door closed wait", words in any case, separated by
// any run of blanks. Anything else gives nothing.
std::optional<CdDoorAction> ParseCdCommand(std::string_view command);

// Carries the tray commands out on the first CD device that exists, with the kernel's CD-ROM
// ioctls; both ioctls return when the drive has finished moving.
class LinuxCdAudio : public CdCommandSender {
public:
    LinuxCdAudio();
    explicit LinuxCdAudio(std::vector<std::string> devicePaths);
    int Send(std::string_view command) override;

private:
    std::vector<std::string> devicePaths_;
};

}  // namespace rorizu
