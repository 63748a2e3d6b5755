#pragma once
#include <QGuiApplication>

namespace rorizu::ui {

// On Wayland a client may neither shape its window nor place it: the rounded body is painted with
// transparency around it, and a drag of the window is the compositor's own move.
inline bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace rorizu::ui
