#pragma once
#include "playback/Player.h"

namespace rorizu {

// Dragging the main window by its background pictures. `panelLeft`/`panelTop` place the pressed
// picture's panel in the client area; x, y of a move are relative to the pressed picture.
void WindowDragStart(Player& p, int panelLeft, int panelTop, int screenX, int screenY);
void WindowDragMove(Player& p, int x, int y);
// Re-centres the display window on the video box and stops a device that is not playing.
void WindowDragEnd(Player& p);

}  // namespace rorizu
