#pragma once
#include <string_view>

namespace rorizu {

// Sends a command string to the CD audio device and waits until it is done. 0 on success,
// a non-zero error code otherwise (unknown command, no drive). Understands
// "set cdaudio door open wait" and "set cdaudio door closed wait", words in any case.
class CdCommandSender {
public:
    virtual ~CdCommandSender() = default;
    virtual int Send(std::string_view command) = 0;
};

}  // namespace rorizu
