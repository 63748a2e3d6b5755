#pragma once
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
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

// A drop on the main window, as a file manager's or a browser's: the drag's enter, then the drop,
// each to the window and through Qt's own routing from there.
inline void DropData(ui::TForm1& f1, QMimeData& data)
{
    const QPoint at = InWindow(f1.Image2, {100, 200});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f1.windowHandle(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f1.windowHandle(), &drop);
}

// A browser's text dropped: an address, or several, a line each.
inline void DropText(ui::TForm1& f1, const QString& text)
{
    QMimeData data;
    data.setText(text);
    DropData(f1, data);
}

inline void DropText(ui::TForm1& f1, const std::string& text)
{
    DropText(f1, QString::fromStdString(text));
}

// The texts of the error boxes the window has shown, for a failure's message.
inline std::string Boxes(const WindowFixture& w)
{
    return w.errors.join(QStringLiteral("; ")).toStdString();
}

// True once the real device plays `address` as a station: its open stream, playing, live.
inline bool PlaysStation(WindowFixture& w, const std::string& address)
{
    MediaDevice& device = *w.app->platform.device;
    return device.FileName() == address && device.Mode() == MediaMode::Playing && device.Stream().live;
}

// The window shown and a browser's text dropped on it, as a station's link; played once the device
// plays `station`. Empty once it does, else what came instead.
inline std::string DropAndPlay(WindowFixture& w, const std::string& text, const std::string& station, int boundMs)
{
    if (!ShowActive(w.form1())) return "the window was never active";
    DropText(w.form1(), text);
    if (!PumpUntil([&] { return PlaysStation(w, station); }, boundMs)) return "it never played; boxes: " + Boxes(w);
    return {};
}

// The pointer over a widget, as the window system reports it: each press, move and release goes to
// the widget's window and through Qt's own routing from there (the implicit grab of the pressed
// widget, double-click detection from two presses, the context-menu event a right press makes, an
// item view's selection handling). `at` is in the widget's own coordinates.
inline void Press(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mousePress(widget->window()->windowHandle(), button, modifiers, InWindow(widget, at));
}

inline void Release(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseRelease(widget->window()->windowHandle(), button, modifiers, InWindow(widget, at));
}

// A move with whatever buttons are held down.
inline void MoveTo(QWidget* widget, QPoint at)
{
    QTest::mouseMove(widget->window()->windowHandle(), InWindow(widget, at));
}

// Press, release, press, release at one place: Qt makes the second press a double-click.
inline void DoubleClick(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseDClick(widget->window()->windowHandle(), button, modifiers, InWindow(widget, at));
}

}  // namespace rorizu::test
