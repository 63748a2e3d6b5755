#include "ui/TickTimer.h"

#include <algorithm>

#include "ui/TickPacer.h"

namespace rorizu::ui {

TickTimer::TickTimer(QObject* parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) OnTimer();
    });
    Apply();
}

void TickTimer::SetInterval(int ms)
{
    interval_ = ms;
    Apply();
}

void TickTimer::SetBusy(bool busy, bool onlyPlayback)
{
    if (busy == busy_ && onlyPlayback == onlyPlayback_) return;
    busy_ = busy;
    onlyPlayback_ = onlyPlayback;
    Apply();
}

void TickTimer::Apply()
{
    const int pace = std::max(interval_, TickPacer::IntervalMs(busy_, onlyPlayback_));
    if (timer_.interval() != pace) timer_.setInterval(pace);
    // A tick a second needs no precision; screen-rate ticks should not drift into each other.
    timer_.setTimerType(busy_ ? Qt::PreciseTimer : Qt::CoarseTimer);
}

}  // namespace rorizu::ui
