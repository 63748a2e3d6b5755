#pragma once
#include <functional>

#include "playback/Player.h"

namespace rorizu {

// The one way into the player's rules, for the windows and the desktop alike: every command runs
// through it, in the order it came, through the one error boundary. The app's controller is the one
// implementation; the windows see only this.
class PlayerCommands {
public:
    // Runs a handler that needs the whole player. One asked for while another waits on the device
    // runs after it, in turn with the others that waited.
    virtual void Handle(const std::function<void(Player&)>& handler) = 0;
    // Runs the tick soon, from any thread; requests made before it runs come to one tick.
    virtual void RequestTick() = 0;
    // Runs the tick now: the rules of one tick, then those who follow what it shows.
    virtual void Tick() = 0;
    // A handler waits on the device: what the player shows is half-way through a change.
    virtual bool Waiting() const = 0;
    // A close asked for while a handler waits: the window closes once the handler is done.
    virtual void CloseWhenDone() = 0;

protected:
    ~PlayerCommands() = default;
};

}  // namespace rorizu
