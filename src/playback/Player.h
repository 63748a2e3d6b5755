#pragma once
#include "platform/MediaDevice.h"
#include "platform/WaveVolume.h"
#include "playback/MainWindowView.h"
#include "playback/PlayerState.h"
#include "playback/PositionStore.h"
#include "playlist/Playlist.h"

namespace rorizu {

// The video box: a hidden panel of the main window that the display window is fitted into and
// centred on (client coordinates of the main window).
struct VideoBox {
    static constexpr int kLeft = 296;
    static constexpr int kTop = 80;
    static constexpr int kWidth = 41;
    static constexpr int kHeight = 41;
};

// Everything a handler of the player reads or writes, handed to the rules by reference. The main
// window owns the views; the app owns the state, the stores and the devices.
struct Player {
    PlayerState& state;
    MediaDevice& device;   // the one media device, which holds the loaded track
    PositionStore& store;  // the seek bar's position, as the rules keep it
    Playlist& playlist;    // the entries shown and their paths
    WaveVolume& volume;
    MainWindowView& view;          // the main window
    DisplayWindow& display;        // the display window, as the rules size and place it
    DisplayTarget* displayTarget;  // the display window, as the device draws into it

    // A track counts as loaded while the device has a file name.
    bool TrackLoaded() const { return !device.FileName().empty(); }
};

}  // namespace rorizu
