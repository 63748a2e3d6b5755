#pragma once
#include <optional>
#include <string>

namespace rorizu {

// Which window system the player starts on, decided before Qt connects to one: X11 where there is
// an X server (XWayland included), Wayland where there is only a Wayland compositor. A platform
// the user chose (QT_QPA_PLATFORM, -platform) is left alone.
void ChooseWindowSystem(int argc, char** argv);

// What to tell the user when there is no display at all to show the windows on; nothing when there
// is one, or when the user chose a platform.
std::optional<std::string> NoDisplayComplaint(int argc, char** argv);

}  // namespace rorizu
