#include "app/PlayerController.h"

#include <QCoreApplication>
#include <cstdint>
#include <utility>

#include "playback/PlaybackTick.h"
#include "ui/ErrorBox.h"
#include "ui/PlayerWindow.h"

namespace rorizu {

PlayerController::PlayerController(Parts parts) : parts_(parts)
{
    // While nothing moves the tick runs seldom; what changes then is shown at once all the same.
    parts_.device.SetNewsCallback([this] { RequestTick(); });
    parts_.volume.SetChangeCallback([this] { RequestTick(); });
    parts_.device.SetWaitingCallback([this] { KeepAnswering(); });
}

PlayerController::~PlayerController()
{
    Detach();
}

void PlayerController::Attach(MainWindowView& view, ui::PlayerWindow& window, DisplayWindow& display,
                              DisplayTarget* target)
{
    window_ = &window;
    player_.emplace(
        Player{parts_.state, parts_.device, parts_.store, parts_.playlist, parts_.volume, view, display, target});
}

void PlayerController::Detach()
{
    parts_.device.SetNewsCallback({});
    parts_.volume.SetChangeCallback({});
    parts_.device.SetWaitingCallback({});
    player_.reset();
    window_ = nullptr;
    OnTicked = nullptr;
}

void PlayerController::Handle(const std::function<void(Player&)>& handler)
{
    if (!player_) return;
    if (waiting_) {
        waitedHandlers_.push_back(handler);
        return;
    }
    // A command acts on what the device has done up to now, as the tick does: a track's end that
    // came since the last tick is taken in before the handler reads the mode.
    ui::RunHandler([&] {
        player_->device.Pump();
        handler(*player_);
    });
    RunWhatWaited();
}

void PlayerController::RequestTick()
{
    if (tickRequested_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            tickRequested_ = false;
            Tick();
        },
        Qt::QueuedConnection);
}

// The tick's one entry point: the window's timer, a requested tick and the tests all come here.
void PlayerController::Tick()
{
    // The rules of one tick never run inside those of another: a tick asked for meanwhile is
    // dropped (the next one reads everything anew). An error's box comes up after the tick, and
    // the ticks go on while it is up.
    if (!player_ || tickRunning_) return;
    if (waiting_) {
        tickWaited_ = true;
        return;
    }
    tickRunning_ = true;
    window_->PaintOnceAfter([this] {
        ui::RunTimerHandler(
            [this] {
                const std::int32_t loads = player_->state.LoadCount;
                Timer1Timer(*player_);
                // A tick that went on into the next entry writes the time codes before it, so they
                // show the end of the track before beside the new selection until the tick after:
                // the timer's 1 ms makes that one follow at once, and so it runs now, before the
                // window is painted, and the whole entry is shown in one step.
                if (player_->state.LoadCount != loads) Timer1Timer(*player_);
            },
            this);
    });
    tickRunning_ = false;
    if (!player_) return;
    window_->PaceTick(TickIsBusy(*player_), TickFollowsOnlyPlayback(*player_));
    if (OnTicked) OnTicked();
    RunWhatWaited();
}

void PlayerController::KeepAnswering()
{
    if (waiting_) return;
    waiting_ = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    waiting_ = false;
}

void PlayerController::RunWhatWaited()
{
    if (waiting_ || tickRunning_) return;
    while (!waitedHandlers_.empty()) {
        const std::function<void(Player&)> next = waitedHandlers_.front();
        waitedHandlers_.erase(waitedHandlers_.begin());
        Handle(next);
    }
    if (std::exchange(tickWaited_, false)) RequestTick();
    if (std::exchange(closeWaited_, false) && window_) window_->CloseWindow();
}

void PlayerController::BringToFront()
{
    if (window_) window_->BringToFront();
}

void PlayerController::Close()
{
    if (window_) window_->CloseWindow();
}

void PlayerController::OpenFiles(const std::vector<std::string>& paths)
{
    if (window_) window_->OpenFiles(paths);
}

void PlayerController::OpenFilesInTurn(const std::vector<std::vector<std::string>>& drops)
{
    if (window_) window_->OpenFilesInTurn(drops);
}

}  // namespace rorizu
