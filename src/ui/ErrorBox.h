#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace rorizu::ui {

// The text of the error box: the message, with a full stop added when its last character comes
// after "." in character order (so "Not found" gets one, "Done." and "(-1)" do not).
std::string ErrorBoxText(const std::string& message);

// Runs one event handler. The player's own errors end the handler where they were raised and are
// shown in the error box; this is the one place that catches them. Any other exception (running out
// of memory among them) ends the handler the same way and shows its message: no handler can end the
// program. While a box is up, further errors open no second box: one that repeats the box's message
// is dropped, another is shown once, after the box is closed.
void RunHandler(const std::function<void()>& handler);

// The same for the handler of a timer: the box of its error comes up once the handler has returned
// to the event loop. Shown inside the timer's own handler, it would keep that timer from firing
// again until it is closed, and the tick goes on while a box is up. A box not shown yet when
// `owner` goes is not shown.
void RunTimerHandler(const std::function<void()>& handler, QObject* owner);

// Replaces the modal box by a recorder, for tests of the windows: every message shown lands here.
void SetErrorBoxSinkForTests(std::function<void(const QString&)> sink);

}  // namespace rorizu::ui
