#pragma once
#include <QObject>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "playback/PlayerCommands.h"

namespace rorizu {

namespace ui {
class PlayerWindow;
}  // namespace ui

// The one command path of the running player: it owns the Player the rules work on and runs every
// handler, the window's buttons and the desktop's calls alike, through the one error boundary
// (ui::RunHandler), one at a time and in the order they came. It runs the tick, asked for by the
// window's timer, the user's input, the device's news and an outside volume change, and tells those
// who follow it (MPRIS) after each one.
class PlayerController : public QObject, public PlayerCommands {
public:
    struct Parts {
        PlayerState& state;
        MediaDevice& device;
        PositionStore& store;
        Playlist& playlist;
        WaveVolume& volume;
    };

    explicit PlayerController(Parts parts);
    ~PlayerController() override;

    // Once the windows are made: the main window (its view for the rules and what the controller
    // hands back to it) and the display window. Commands run only from then on.
    void Attach(MainWindowView& view, ui::PlayerWindow& window, DisplayWindow& display, DisplayTarget* target);
    // Before the windows go: no command and no tick runs any more, and the device's and the volume's
    // callbacks are cleared.
    void Detach();

    Player& player() { return *player_; }

    // PlayerCommands
    void Handle(const std::function<void(Player&)>& handler) override;
    void RequestTick() override;
    void Tick() override;
    bool Waiting() const override { return waiting_; }
    void CloseWhenDone() override { closeWaited_ = true; }

    // The handlers that wait for the one that waits on the device.
    std::size_t HandlersWaiting() const { return waitedHandlers_.size(); }

    // Called after every tick, for those outside the window who follow what it shows.
    std::function<void()> OnTicked;

    // What reaches the main window from outside it (the command line, a second start, the media
    // controls), handed on to it.
    void BringToFront();
    void Close();
    void OpenFiles(const std::vector<std::string>& paths);
    void OpenFilesInTurn(const std::vector<std::vector<std::string>>& drops);

private:
    // While the device waits (a file opening on a busy machine, a sound server asked whether it
    // answers) the windows keep answering: they paint and take what the desktop sends, and what
    // that asks for waits its turn. The user's own input waits in Qt's queue, in order.
    void KeepAnswering();
    // What waited its turn, run once the handler that waited is done.
    void RunWhatWaited();

    Parts parts_;
    std::optional<Player> player_;
    ui::PlayerWindow* window_ = nullptr;
    bool tickRunning_ = false;
    bool waiting_ = false;
    std::vector<std::function<void(Player&)>> waitedHandlers_;
    bool tickWaited_ = false;
    bool closeWaited_ = false;
    std::atomic<bool> tickRequested_{false};
};

}  // namespace rorizu
