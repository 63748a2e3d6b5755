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

// What a device error says failed. The device sorts its errors by the media framework's error
// domain and code; anything it cannot place counts as the medium's.
enum class DeviceErrorKind {
    Medium,  // this file: missing, unreadable, not a medium, no decoder for it, broken mid-way
    Output,  // the sound output: none can be opened, or it went away; no file plays until it is back
    // A web address whose server says it sends a playlist (a station's link with no playlist
    // extension): it is to be read for its stations, not played.
    Playlist,
};

// Raised by the media device: a file it cannot open, an output it cannot open, or an operation
// with no device open.
class EMCIDeviceError : public PlayerError {
public:
    explicit EMCIDeviceError(const std::string& message, DeviceErrorKind kind = DeviceErrorKind::Medium)
        : PlayerError(message), kind_(kind)
    {}
    DeviceErrorKind Kind() const noexcept { return kind_; }

private:
    DeviceErrorKind kind_;
};

inline constexpr const char* kNoDeviceOpen = "No MCI device open";

}  // namespace rorizu
