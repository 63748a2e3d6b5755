#pragma once
#include <QString>
#include <functional>
#include <string>

namespace rorizu::ui {

// The text of the error box: the message, with a full stop added when its last character comes
// after "." in character order (so "Not found" gets one, "Done." and "(-1)" do not).
std::string ErrorBoxText(const std::string& message);

// Runs one event handler. The player's own errors end the handler where they were raised and are
// shown in the error box; this is the one place that catches them. While a box is up, further
// errors (a tick that fails again) open no second box.
void RunHandler(const std::function<void()>& handler);

// Replaces the modal box by a recorder, for tests of the windows: every message shown lands here.
void SetErrorBoxSinkForTests(std::function<void(const QString&)> sink);

}  // namespace rorizu::ui
