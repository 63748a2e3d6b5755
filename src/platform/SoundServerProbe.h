#pragma once
#include <chrono>
#include <memory>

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

// Asks the server again and again, from a thread of its own, for as long as it lives: each question
// waits at most `bound` for the handshake, and the next follows `interval` after an answer. A busy
// machine makes the answers slow; only a server stopped or swapped out gives none.
class ServerWatch {
public:
    ServerWatch(std::chrono::milliseconds bound, std::chrono::milliseconds interval);
    // Does not wait for a question in flight: that ends on its own within its bound.
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // The server left a question unanswered for the whole bound.
    bool Silent() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace rorizu
