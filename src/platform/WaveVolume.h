#pragma once
#include <cstdint>
#include <functional>

namespace rorizu {

// The system's output volume as one 32-bit value: left channel in the low 16 bits, right channel
// in the high 16 bits, each 0 (silence) .. 0xFFFF (the sound server's normal, 100 %, volume).
class WaveVolume {
public:
    virtual ~WaveVolume() = default;
    // False when no sound server answers or it has no default output (the read then gives 0).
    virtual bool HasVolumeControl() = 0;
    // Must be cheap: the playback tick calls it on every tick.
    virtual std::uint32_t Read() = 0;
    virtual void Write(std::uint32_t volume) = 0;
    // Called, from any thread, when what Read() gives may have changed from outside (another
    // program, the server gone or back). It may call back in. An empty function detaches; once
    // this returns, the old one is not called nor running (unless detached from inside itself).
    virtual void SetChangeCallback(std::function<void()> callback) { (void)callback; }
};

}  // namespace rorizu
