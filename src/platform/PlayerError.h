#pragma once
#include <stdexcept>
#include <string>

namespace rorizu {

// Root of every error the player raises on purpose. The event boundary in the UI catches
// exactly this type (and nothing else) and shows it in the error box.
class PlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by the media device: a file it cannot open, or an operation with no device open.
class EMCIDeviceError : public PlayerError {
public:
    using PlayerError::PlayerError;
};

inline constexpr const char* kNoDeviceOpen = "No MCI device open";

}  // namespace rorizu
