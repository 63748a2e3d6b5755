#pragma once

namespace rorizu {

// The main window is frameless and carries its own frame: the window geometry of the player is
// written in outer coordinates of a framed window with a 3-pixel border and a 30-pixel top (border
// and caption bar). Outer = client grown by these margins.
struct FrameMetrics {
    static constexpr int kLeft = 3;
    static constexpr int kRight = 3;
    static constexpr int kBottom = 3;
    static constexpr int kTop = 30;
};

}  // namespace rorizu
