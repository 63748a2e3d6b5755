#pragma once
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <optional>
#include <string>

#include "WindowFixture.h"

namespace rorizu::test {

// Shows a window on the offscreen platform and waits until it has the keyboard focus, as a
// window the user clicked on would have.
inline bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Opens `path` through the Open-file button's command, as if the dialog had returned it; on the
// fake device the medium is registered first.
inline void OpenThroughDialog(WindowFixture& w, const std::string& path,
                              std::optional<FakeMediaDevice::Medium> medium = FakeMediaDevice::Medium{3000})
{
    if (w.device && medium) w.device->AddMedium(path, *medium);
    w.form1().dialogs.OpenDialog1 = [path] { return std::optional<std::string>(path); };
    w.form1().BitBtn12Click();
}

// The calls the fake device saw since `from`.
inline std::vector<std::string> CallsSince(const WindowFixture& w, std::size_t from)
{
    return {w.device->calls.begin() + static_cast<std::ptrdiff_t>(from), w.device->calls.end()};
}

// A widget's place in its window's own coordinates (origin at the outer top-left corner).
inline QPoint InWindow(const QWidget* widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

}  // namespace rorizu::test
