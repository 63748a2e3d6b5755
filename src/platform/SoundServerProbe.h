#pragma once
#include <chrono>

namespace rorizu {

enum class ServerAnswer {
    Answers,
    // Nothing listens where the server should be, or the connection broke.
    Absent,
    // Something takes the connection and says nothing within the bound: a server stopped or swapped
    // out.
    Silent,
};

// Connects to the PulseAudio server that clients reach by default (PULSE_SERVER, then the
// session's) and waits at most `bound` for its handshake.
ServerAnswer ProbeSoundServer(std::chrono::milliseconds bound);

}  // namespace rorizu
