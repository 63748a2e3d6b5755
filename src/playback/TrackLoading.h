#pragma once
#include <string>

#include "playback/Player.h"

namespace rorizu {

// Makes `path` the loaded track: closes the device, opens the path with the display window as its
// picture surface, fits and places the display window. Raises the device's open error; touches
// neither the playlist nor the position store, and neither seeks nor plays. A station is named by
// the title the list gives it (that of the current entry, when it is the one loaded), or by the one
// a playlist of a hand-over gives it (`stationTitle`, empty for none); a file by its own name.
void LoadTrack(Player& p, const std::string& path);
void LoadTrack(Player& p, const std::string& path, const std::string& stationTitle);
// What LoadTrack leaves, for a device that has gone on into `path` by itself (the gapless advance):
// the same state, without closing or opening the device.
void TakeOverTrack(Player& p, const std::string& path);
// Sizes the display window to the largest whole-percent zoom of the picture that fits the video box.
void FitDisplay(Player& p);
// Centres the display window on the video box's place on the screen.
void PlaceDisplay(Player& p);
// Hands the device the display window's client rectangle.
void ApplyDisplayRect(Player& p);
// Sizes the display window again from the natural size, pausing a playing track around the fit.
void RefitDisplay(Player& p);

// A size at a zoom: size * zoom / 100, rounded half to even.
int SizeAtZoom(int size, int zoomPercent);

// The Open-file command once the dialog gave a path: load, append to the playlist, play.
void OpenFileCommand(Player& p, const std::string& path);

}  // namespace rorizu
