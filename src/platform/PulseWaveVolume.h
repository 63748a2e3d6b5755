#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/WaveVolume.h"

namespace rorizu {

struct PulseVolumeOptions {
    // The sound server to use; empty means the usual one (PULSE_SERVER, else the session's).
    std::string server;
    // How long the constructor waits for the first volume before it returns.
    std::chrono::milliseconds connectBound{1000};
    // How often a lost or absent server is tried again.
    std::chrono::milliseconds retryInterval{1000};
};

// The volume of the sound server's default output sink. A background thread keeps a cached copy
// current from the server's change notifications, so Read() is a plain memory load. When the
// server is absent or goes away the volume reads 0 and writes are dropped; the connection is
// retried in the background until the server is back.
class PulseWaveVolume : public WaveVolume {
public:
    PulseWaveVolume();
    explicit PulseWaveVolume(PulseVolumeOptions options);
    ~PulseWaveVolume() override;
    PulseWaveVolume(const PulseWaveVolume&) = delete;
    PulseWaveVolume& operator=(const PulseWaveVolume&) = delete;

    bool HasVolumeControl() override;
    std::uint32_t Read() override;
    // Sets both channels of the default sink without waiting for the server.
    void Write(std::uint32_t volume) override;
    void SetChangeCallback(std::function<void()> callback) override;

private:
    class Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace rorizu
