#pragma once
// Waiting on the test's own thread, where the player's timer and device news are queued events.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace rorizu::test {

// Lets the event loop run (ticks, device messages, bus replies) until `done` or the bound passes;
// true when it held (a last look at the bound). The bound only says how long a failing test waits:
// a player process starting under the sanitizers on a busy machine takes its time.
inline bool PumpUntil(const std::function<bool()>& done, int boundMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace rorizu::test
