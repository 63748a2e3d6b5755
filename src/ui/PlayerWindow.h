#pragma once
#include <functional>
#include <string>
#include <vector>

namespace rorizu::ui {

// The main window as the player's controller sees it: what the controller hands back to the window
// (the pace of its tick, a close that waited) and what reaches the window from outside it (the
// desktop's files, a raise, a quit). The app's controller and the desktop's ways in go through this,
// never through the window's own type.
class PlayerWindow {
public:
    // Runs one tick of the rules; what it changed of the time codes and the seek thumb is painted
    // when it returns, at once and together, with no repaint posted for a pass of the event loop (a
    // wake-up of its own, on every tick while a track plays).
    virtual void PaintOnceAfter(const std::function<void()>& tick) = 0;
    // After every tick: whether anything moves, and whether that is playback alone.
    virtual void PaceTick(bool busy, bool onlyPlayback) = 0;
    virtual void BringToFront() = 0;
    virtual void CloseWindow() = 0;
    // Files from outside the window, taken as a drop of the same paths; the window comes to the front.
    virtual void OpenFiles(const std::vector<std::string>& paths) = 0;
    // Files from outside in several calls that came in a row, each call's listed in turn and only
    // the last call's played.
    virtual void OpenFilesInTurn(const std::vector<std::vector<std::string>>& drops) = 0;

protected:
    ~PlayerWindow() = default;
};

}  // namespace rorizu::ui
