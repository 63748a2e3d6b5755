#pragma once
#include <string>
#include <vector>

#include "FakeMediaDevice.h"
#include "FakeViews.h"
#include "playback/Player.h"
#include "playlist/Playlist.h"

namespace rorizu::test {

// A whole player on fakes: the state, the stores, a fake device with a manual clock and fake windows.
struct PlayerFixture {
    PlayerState state;
    FakeMediaDevice device;
    PositionStore store;
    Playlist playlist;
    FakeWaveVolume volume;
    FakeMainWindow window;
    FakeDisplayWindow display;
    Player player{state, device, store, playlist, volume, window, display, nullptr};

    PlayerFixture() { state.ZoomPercent = 100; }

    // Registers a sound file of `lengthMs` under `path` and appends it to the playlist.
    void AddEntry(const std::string& path, std::int32_t lengthMs, int width = 0, int height = 0)
    {
        device.AddMedium(path, {lengthMs, width, height});
        playlist.Append(path.substr(path.find_last_of('/') + 1), path);
    }
};

// The playlist's shown names, in order.
inline std::vector<std::string> ShownNames(const Playlist& playlist)
{
    std::vector<std::string> names;
    for (int i = 0; i < playlist.Count(); ++i) names.push_back(playlist.Shown(i));
    return names;
}

}  // namespace rorizu::test
