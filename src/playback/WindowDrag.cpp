#include "playback/WindowDrag.h"

#include "playback/FrameMetrics.h"
#include "playback/TrackLoading.h"

namespace rorizu {

void WindowDragStart(Player& p, int panelLeft, int panelTop, int screenX, int screenY)
{
    p.state.WindowDragActive = 1;
    // The offsets are the pressed point within the picture, so that the same point stays under the
    // pointer for the whole drag: the client area starts inside the outer frame.
    p.state.DragOffsetX = screenX - panelLeft - p.view.OuterLeft() - FrameMetrics::kLeft;
    p.state.DragOffsetY = screenY - panelTop - p.view.OuterTop() - FrameMetrics::kTop;
}

void WindowDragMove(Player& p, int x, int y)
{
    if (!p.state.WindowDragActive) return;
    p.view.MoveTo(p.view.OuterLeft() + x - p.state.DragOffsetX, p.view.OuterTop() + y - p.state.DragOffsetY);
}

void WindowDragEnd(Player& p)
{
    p.state.WindowDragActive = 0;
    PlaceDisplay(p);
    // A track that failed to open has no device to stop: moving the window is no error.
    if (p.TrackLoaded() && p.device.IsOpen() && p.device.Mode() != MediaMode::Playing) p.device.Stop();
}

}  // namespace rorizu
