/*
 * Opens or closes a CD drive's tray on a five-word text command. Send parses the command before it
 * touches any device, then tries the device paths in their order and acts on the first that opens,
 * giving 0 or a CdError code.
 */
#include "platform/LinuxCdAudio.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace rorizu {
namespace {

// Only `word` is folded to lower case, and only its ASCII letters, so `expected` must be given in
// lower case.
bool SameWord(std::string_view word, std::string_view expected)
{
    if (word.size() != expected.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i]) return false;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<CdDoorAction> ParseCdCommand(std::string_view command)
{
    std::array<std::string_view, 5> words;
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < command.size()) {
        while (i < command.size() && IsBlank(command[i])) ++i;
        if (i == command.size()) break;
        const std::size_t start = i;
        while (i < command.size() && !IsBlank(command[i])) ++i;
        // A sixth word refuses the whole command, which also keeps the index below inside the
        // array. Trailing blanks are no word: the break above ends the loop on them.
        if (count == words.size()) return std::nullopt;
        words[count++] = command.substr(start, i - start);
    }
    if (count != words.size() || !SameWord(words[0], "set") || !SameWord(words[1], "cdaudio") ||
        !SameWord(words[2], "door") || !SameWord(words[4], "wait"))
        return std::nullopt;
    if (SameWord(words[3], "open")) return CdDoorAction::Open;
    if (SameWord(words[3], "closed")) return CdDoorAction::Close;
    return std::nullopt;
}

LinuxCdAudio::LinuxCdAudio() : LinuxCdAudio({"/dev/cdrom", "/dev/sr0"}) {}

LinuxCdAudio::LinuxCdAudio(std::vector<std::string> devicePaths) : devicePaths_(std::move(devicePaths)) {}

int LinuxCdAudio::Send(std::string_view command)
{
    const auto action = ParseCdCommand(command);
    if (!action) return kCdUnknownCommand;
    for (const auto& path : devicePaths_) {
        // O_NONBLOCK opens the drive even with no disc in it.
        const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() < 0) {
            // These errors mean that no device stands behind the path, so the next one is tried.
            // Any other failure, such as a refused permission, ends the search.
            if (errno == ENOENT || errno == ENXIO || errno == ENODEV) continue;
            return kCdDriveFailed;
        }
        const unsigned long request = *action == CdDoorAction::Open ? CDROMEJECT : CDROMCLOSETRAY;
        // The first drive that opens decides the result: when its ioctl fails, no later path is
        // tried.
        return ::ioctl(fd.Get(), request, 0) == 0 ? 0 : kCdDriveFailed;
    }
    return kCdNoDrive;
}

}  // namespace rorizu
