#include <QApplication>
#include <cstdlib>

#include "app/PlayerApplication.h"

namespace {

// The player places its windows by screen coordinates, which a Wayland client may not do: on a
// desktop that offers both, take X11 (XWayland).
void PreferX11()
{
    if (std::getenv("QT_QPA_PLATFORM")) return;
    if (std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace

int main(int, char** argv)
{
    PreferX11();
    // The player takes no command line: Qt sees the program's name only.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    rorizu::ConfigureApplication();

    rorizu::PlayerApplication player(rorizu::MakeLinuxPlatform());
    return rorizu::RunPlayer(player);
}
