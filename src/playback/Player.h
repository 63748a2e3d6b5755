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
    MediaDevice& device;   // MediaPlayer1
    PositionStore& store;  // TrackBar1
    Playlist& playlist;    // ListBox1 and ListBox2
    WaveVolume& volume;
    MainWindowView& view;          // Form1
    DisplayWindow& display;        // Form2, as the rules size and place it
    DisplayTarget* displayTarget;  // Form2, as the device draws into it

    // A track counts as loaded while the device has a file name.
    bool TrackLoaded() const { return !device.FileName().empty(); }
};

}  // namespace rorizu
