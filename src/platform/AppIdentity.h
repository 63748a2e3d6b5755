#pragma once

namespace rorizu {

// How the player names itself to the desktop and the sound server: the desktop entry's id, the
// name a mixer shows, the icon of the hicolor theme it installs.
struct AppIdentity {
    static constexpr const char* kId = "io.github.rorizu.Player";
    static constexpr const char* kName = "Rorizu Player";
    static constexpr const char* kIconName = "rorizu-player";
};

}  // namespace rorizu
