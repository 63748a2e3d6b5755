#pragma once
#include <memory>

#include "app/PlayerController.h"
#include "platform/CdAudio.h"
#include "platform/MediaDevice.h"
#include "platform/MemoryStatus.h"
#include "platform/WaveVolume.h"
#include "playback/PlayerState.h"
#include "playback/PositionStore.h"
#include "playlist/Playlist.h"

namespace rorizu {

namespace ui {
class TForm1;
class TForm2;
class TForm3;
}  // namespace ui

// The platform's pieces the player runs on: on Linux GStreamer, PulseAudio and the kernel; in
// tests, fakes where a test wants them.
struct PlatformParts {
    std::unique_ptr<MediaDevice> device;
    std::unique_ptr<WaveVolume> volume;
    std::unique_ptr<CdCommandSender> cd;
    MemoryStatus memory;
};

PlatformParts MakeLinuxPlatform();

// The running player: owns the player state, the stores and the platform's pieces, the controller
// that every command goes through, and the three windows, made in their order. The controller lets
// go of the windows first when it ends, then the windows go; the device closes after them.
class PlayerApplication {
public:
    explicit PlayerApplication(PlatformParts platform);
    ~PlayerApplication();

    PlayerState state;
    PositionStore store;
    Playlist playlist;
    PlatformParts platform;
    std::unique_ptr<PlayerController> controller;
    std::unique_ptr<ui::TForm1> Form1;
    std::unique_ptr<ui::TForm2> Form2;
    std::unique_ptr<ui::TForm3> Form3;
};

// Sets what Qt reads before the application object is made: X11 on a desktop that offers both
// (the player places its windows by screen coordinates, which a Wayland client may not do), and no
// shared-memory images for the window's contents (see the definition). What the user set stands.
void PrepareEnvironment();

// Sets up the Qt application the way every program of the player needs it (title of the error
// boxes, icon, fonts; the main window, not the last window, ends the loop).
void ConfigureApplication();

// Shows the main window and runs the loop until it closes.
int RunPlayer(PlayerApplication& player);

}  // namespace rorizu
