#include "app/DisplayChoice.h"

#include <cstdlib>
#include <cstring>

namespace rorizu {

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt's own option, -platform NAME (or --platform), named on the command line.
bool PlatformNamed(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

}  // namespace

void ChooseWindowSystem(int argc, char** argv)
{
    if (Set("QT_QPA_PLATFORM") || PlatformNamed(argc, argv)) return;
    // With XWayland beside the compositor the player stays on X11, whose window placement it uses.
    if (Set("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else if (Set("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
    }
}

std::optional<std::string> NoDisplayComplaint(int argc, char** argv)
{
    if (Set("QT_QPA_PLATFORM") || PlatformNamed(argc, argv) || Set("DISPLAY") || Set("WAYLAND_DISPLAY"))
        return std::nullopt;
    return "rorizu: no display to show the player on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

}  // namespace rorizu
